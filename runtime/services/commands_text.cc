// Text and number services.
#include <cstring>

#include "runtime/services/commands.h"
#include "text/conversions.h"
#include "runtime/services/numbers.h"
#include "runtime/services/records.h"
#include "text/gbk_text.h"
#include "runtime/frame/runtime.h"

namespace rt::services {

// An absent argument gives nullopt, so callees can tell it apart from 0. A Byte keeps its low 8
// bits, and a Short is sign-extended, so low 0xFFFF gives -1.
std::optional<int32_t> Args::optInt(int i) const {
  if (!present(i)) return std::nullopt;
  const ValueRecord& v = args_[i];
  switch (v.type) {
    case type::Byte: return static_cast<int32_t>(v.low & 0xFF);
    case type::Short: return static_cast<int32_t>(static_cast<int16_t>(v.low & 0xFFFF));
    // Floating and 64-bit values go through the integer conversions, not a plain cast.
    case type::Float: return text::doubleToInteger(v.asFloat());
    case type::Double: return text::doubleToInteger(v.asDouble());
    case type::Int64: return text::int64ToInteger(v.asInt64());
    default: return v.asInt();
  }
}

// An absent argument gives 0. DateTime is read as its double. All other kinds, including Byte,
// Short, Int and Bool, go through integer(i).
double Args::number(int i) const {
  if (!present(i)) return 0;
  const ValueRecord& v = args_[i];
  switch (v.type) {
    case type::Float: return v.asFloat();
    case type::Double:
    case type::DateTime: return v.asDouble();
    case type::Int64: return static_cast<double>(v.asInt64());
    default: return static_cast<double>(integer(i));
  }
}

}  // namespace rt::services

namespace rt::services::commands {

using services::Args;
using services::setBool;
using services::setBytes;
using services::setDouble;
using services::setInt;
using services::setText;

void textLength(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  setInt(r, ::text::textLength(Args(argc, a).text(0)));
}

void textLeft(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  setText(r, ::text::textLeft(args.text(0), args.integer(1)));
}

void textRight(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  setText(r, ::text::textRight(args.text(0), args.integer(1)));
}

void findText(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  // The start position is optional, and the fourth argument is read as a boolean.
  setInt(r, ::text::findText(args.text(0), args.text(1), args.optInt(2), args.boolean(3)));
}

void findTextReverse(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  setInt(r, ::text::findTextReverse(args.text(0), args.text(1), args.optInt(2), args.boolean(3)));
}

void replaceSubtext(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  // Both position arguments are optional and are forwarded as nullopt when absent.
  setText(r, ::text::replaceSubtext(args.text(0), args.text(1), args.text(2), args.optInt(3), args.optInt(4),
                                      args.boolean(5)));
}

void splitText(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  // Only a missing separator becomes ","; a present empty one is passed on as it is.
  std::string separator = args.present(1) ? args.text(1) : std::string(",");
  auto pieces = ::text::splitText(args.text(0), separator, args.optInt(2));
  // An array: dimension count, the one length, then the texts.
  Runtime& rt = runtime();
  auto count = static_cast<int32_t>(pieces.size());
  // The block holds an 8-byte header followed by one text pointer per piece. Three pieces with
  // 8-byte pointers take 8+24 = 32 bytes.
  auto* block = static_cast<char*>(rt.allocate(static_cast<int32_t>(8 + pieces.size() * sizeof(char*))));
  int32_t header[2] = {1, count};
  std::memcpy(block, header, 8);
  for (size_t i = 0; i < pieces.size(); ++i) {
    char* text = newText(pieces[i]);
    // memcpy writes each pointer, making no assumption about the alignment of block+8.
    std::memcpy(block + 8 + i * sizeof(char*), &text, sizeof text);
  }
  *r = ValueRecord::ofPointer(block, type::Text | type::ArrayOf);
}

namespace {

// The kinds that convert to numbers by value.
bool convertsByValue(uint32_t t) {
  return t == type::Byte || t == type::Short || t == type::Int || t == type::Bool || t == type::Int64 ||
         t == type::Float || t == type::Double;
}

}  // namespace

// A Routine yields the address it holds, as a number. A type that is neither text nor a by-value
// kind yields 0.
void toNumber(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  double value = 0;
  if (args.present(0)) {
    const ValueRecord& v = args[0];
    if (v.type == type::Text)
      value = text::textToNumber(args.text(0));
    else if (v.type == type::Routine)
      value = static_cast<double>(reinterpret_cast<uintptr_t>(v.asPointer()));
    else if (convertsByValue(v.type))
      value = args.number(0);
  }
  setDouble(r, value);
}

// Unlike toNumber, a Routine is not converted and gives 0, as does any other type that is not text
// or a by-value kind.
void toInteger(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  int32_t value = 0;
  if (args.present(0)) {
    if (args[0].type == type::Text)
      value = text::textToInteger(args.text(0));
    else if (convertsByValue(args[0].type))
      value = args.integer(0);
  }
  setInt(r, value);
}

// Any kind not listed, and an absent argument, gives empty text.
void toText(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  std::string text;
  if (args.present(0)) {
    const ValueRecord& v = args[0];
    switch (v.type) {
      case type::Text: text = args.text(0); break;
      case type::ByteSet: {
        std::string b = args.bytes(0);
        text = text::byteSetToText({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
        break;
      }
      case type::Byte: text = text::byteToText(static_cast<uint8_t>(v.low)); break;
      case type::Short:
      // A Short goes through integer(0), so it prints sign-extended.
      case type::Int: text = text::intToText(args.integer(0)); break;
      case type::Int64: text = text::int64ToText(v.asInt64()); break;
      case type::Float: text = text::floatToText(v.asFloat()); break;
      case type::Double: text = text::doubleToText(v.asDouble()); break;
      case type::Bool: text = text::boolToText(v.low != 0); break;
      case type::DateTime: text = text::dateTimeToText(v.asDouble()); break;
      default: break;
    }
  }
  setText(r, text);
}

// A ByteSet is copied byte for byte. Double and DateTime both give the bytes of a double, and any
// other kind gives an empty set.
void toByteSet(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  text::ByteSet bytes;
  if (args.present(0)) {
    const ValueRecord& v = args[0];
    switch (v.type) {
      case type::Text: bytes = text::textToByteSet(args.text(0)); break;
      case type::ByteSet: {
        std::string b = args.bytes(0);
        bytes.assign(b.begin(), b.end());
        break;
      }
      case type::Byte: bytes = text::numberToByteSet(static_cast<uint8_t>(v.low)); break;
      case type::Short: bytes = text::numberToByteSet(static_cast<int16_t>(v.low)); break;
      case type::Int: bytes = text::numberToByteSet(v.asInt()); break;
      case type::Float: bytes = text::numberToByteSet(v.asFloat()); break;
      case type::Int64: bytes = text::numberToByteSet(v.asInt64()); break;
      case type::Double:
      case type::DateTime: bytes = text::numberToByteSet(v.asDouble()); break;
      case type::Bool: bytes = text::boolToByteSet(v.low != 0); break;
      default: break;
    }
  }
  setBytes(r, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void roundNumber(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  // The second argument is optional and is passed as nullopt when absent.
  setDouble(r, services::roundNumber(args.number(0), args.optInt(1)));
}

void integerPart(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  setInt(r, services::integerPart(Args(argc, a).number(0)));
}

void setRandomSeed(ValueRecord*, int32_t argc, const ValueRecord* a) {
  services::setRandomSeed(Args(argc, a).optInt(0));
}

// Both bounds are optional and are forwarded as nullopt when absent.
void randomNumber(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  setInt(r, services::randomNumber(args.optInt(0), args.optInt(1)));
}

}  // namespace rt::services::commands
