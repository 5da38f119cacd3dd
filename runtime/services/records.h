#pragma once
// Reading argument records and filling result records in the command
// routines of the runtime services.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/frame/app_interface.h"
#include "vocabulary/value.h"

namespace rt::services {

class Args {
 public:
  Args(int32_t argc, const ValueRecord* args) : argc_(argc), args_(args) {}

  bool present(int i) const { return i < argc_ && args_[i].type != type::Absent; }
  const ValueRecord& operator[](int i) const { return args_[i]; }
  int32_t count() const { return argc_; }

  // Absent optional arguments take the caller's default.
  std::string text(int i) const { return present(i) ? textOf(args_[i].asPointer()) : std::string(); }
  std::optional<std::string> optText(int i) const {
    if (!present(i)) return std::nullopt;
    return textOf(args_[i].asPointer());
  }
  std::string bytes(int i) const { return present(i) ? bytesOf(args_[i].asPointer()) : std::string(); }
  std::optional<int32_t> optInt(int i) const;
  int32_t integer(int i, int32_t fallback = 0) const { return optInt(i).value_or(fallback); }
  bool boolean(int i, bool fallback = false) const { return present(i) ? integer(i) != 0 : fallback; }
  double number(int i) const;
  // A component reference: (window id, component id).
  Ref ref(int i) const { return {args_[i].low, args_[i].high}; }

 private:
  int32_t argc_;
  const ValueRecord* args_;
};

inline void setText(ValueRecord* r, std::string_view s) { *r = ValueRecord::ofPointer(newText(s), type::Text); }
inline void setBytes(ValueRecord* r, std::string_view s) {
  *r = ValueRecord::ofPointer(newByteSet(s), type::ByteSet);
}
inline void setInt(ValueRecord* r, int32_t v) { *r = ValueRecord::ofInt(v); }
inline void setBool(ValueRecord* r, bool v) { *r = ValueRecord::ofBool(v); }
inline void setDouble(ValueRecord* r, double v) { *r = ValueRecord::ofDouble(v); }

// A record for a text argument. The text must outlive the call.
inline ValueRecord textArg(const std::string& s) { return ValueRecord::ofPointer(s.c_str(), type::Text); }
inline ValueRecord refArg(uint32_t typeCode, Ref r) { return ValueRecord::ofReference(typeCode, r.window, r.component); }

}  // namespace rt::services
