#pragma once
// Little-endian reading and writing of the serialised template block and of
// the component property data. Every read checks the bytes left and answers
// false instead of running past the end; a failed read leaves the reader's
// position where it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}

  bool u32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
    pos_ += 4;
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool u16(uint16_t& v) {
    if (remaining() < 2) return false;
    v = static_cast<uint16_t>(static_cast<uint8_t>(data_[pos_]) |
                              static_cast<uint8_t>(data_[pos_ + 1]) << 8);
    pos_ += 2;
    return true;
  }
  bool bytes(size_t n, std::string_view& out) {
    if (remaining() < n) return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  // A 32-bit byte length followed by that many bytes.
  bool counted(std::string& out) {
    size_t start = pos_;
    uint32_t n;
    std::string_view body;
    if (!u32(n) || !bytes(n, body)) {
      pos_ = start;
      return false;
    }
    out.assign(body);
    return true;
  }
  // Bytes up to a NUL, which is consumed but not kept.
  bool cString(std::string& out) {
    size_t end = data_.find('\0', pos_);
    if (end == std::string_view::npos) return false;
    out.assign(data_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return true;
  }

  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ == data_.size(); }
  std::string_view rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u16(uint16_t v) {
    out_.push_back(static_cast<char>(v & 0xFF));
    out_.push_back(static_cast<char>(v >> 8));
  }
  void bytes(std::string_view b) { out_.append(b); }
  void counted(std::string_view b) {
    u32(static_cast<uint32_t>(b.size()));
    bytes(b);
  }
  // A NUL-terminated field ends at the text's first NUL, if it has one.
  void cString(std::string_view s) {
    out_.append(s.substr(0, s.find('\0')));
    out_.push_back('\0');
  }
  // Overwrites four bytes written earlier (a size known only afterwards).
  void patchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }

  size_t size() const { return out_.size(); }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

}  // namespace rt
