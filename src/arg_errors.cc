#include "arg_errors.h"

#include <math.h>
#include <stdint.h>

namespace {

// Node counts a text's length in UTF-16 code units.
size_t Utf16Units(uint32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

// The code point that starts at byte `*at` of the text, moving `*at` past
// it. The texts come from the runtime, so they are well-formed UTF-8. (The
// bytes are read through data(): the checked operator[] of the Linux build
// would bring in a piece of the C++ library that the module leaves out.)
uint32_t NextCodePoint(const std::string& text, size_t* at) {
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(text.data());
  unsigned char lead = bytes[*at];
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (*at + length > text.size()) length = text.size() - *at;
  uint32_t codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    codePoint = (codePoint << 6) | (bytes[*at + i] & 0x3F);
  }
  *at += length;
  return codePoint;
}

// The first `units` UTF-16 code units of a text, and its whole length in
// them.
std::string Utf16Prefix(const std::string& text, size_t units,
                        size_t* outTotal) {
  size_t total = 0;
  size_t cut = std::string::npos;
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    total += Utf16Units(NextCodePoint(text, &at));
    if (cut == std::string::npos && total > units) cut = start;
  }
  *outTotal = total;
  return cut == std::string::npos ? text : text.substr(0, cut);
}

// Two upper-case hex digits, as Node's escapes have them.
std::string Hex2(uint32_t value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// JSON.stringify of a text, as Node quotes a text that holds a ' in a
// description.
std::string JsonQuote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (byte < 0x20) {
          quoted += "\\u00" + Hex2(byte);
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// A text in a description of ERR_INVALID_ARG_TYPE: cut after 25 code units
// when longer than 28, in single quotes unless it holds one.
std::string DescribeText(const std::string& text) {
  size_t units = 0;
  std::string shown = Utf16Prefix(text, 25, &units);
  shown = units > 28 ? shown + "..." : text;
  if (shown.find('\'') == std::string::npos) return "'" + shown + "'";
  return JsonQuote(shown);
}

// The text of `value` as String(value) gives it, for values whose
// conversion runs no script of the caller's (numbers, bigints).
std::string PrimitiveText(Napi::Value value) {
  return value.ToString().Utf8Value();
}

bool IsNegativeZero(Napi::Value value) {
  double number = value.As<Napi::Number>().DoubleValue();
  return number == 0 && signbit(number);
}

std::string DescribeObject(Napi::Object object) {
  Napi::Env env = object.Env();
  Napi::Value constructor = object.Get("constructor");
  if (constructor.IsObject() || constructor.IsFunction()) {
    Napi::Object named = constructor.As<Napi::Object>();
    if (named.Has("name")) {
      Napi::Value name = named.Get("name");
      if (env.IsExceptionPending()) return std::string();
      return "an instance of " + name.ToString().Utf8Value();
    }
  }
  if (env.IsExceptionPending()) return std::string();
  // util.inspect at depth -1, as Node shows an object without a class.
  napi_value keys = nullptr;
  uint32_t count = 0;
  if (napi_get_all_property_names(
          env, object, napi_key_own_only, napi_key_enumerable,
          napi_key_numbers_to_strings, &keys) == napi_ok) {
    napi_get_array_length(env, keys, &count);
  }
  napi_value prototype = nullptr;
  napi_get_prototype(env, object, &prototype);
  bool nullPrototype = Napi::Value(env, prototype).IsNull();
  if (nullPrototype) {
    return count == 0 ? "[Object: null prototype] {}"
                      : "[Object: null prototype]";
  }
  return count == 0 ? "{}" : "[Object]";
}

// Node's grouping of a long integer's digits: 1_099_511_627_776.
std::string AddNumericalSeparator(const std::string& text) {
  std::string grouped;
  size_t end = text.size();
  size_t start = text.compare(0, 1, "-") == 0 ? 1 : 0;
  for (; end >= start + 4; end -= 3) {
    grouped = "_" + text.substr(end - 3, 3) + grouped;
  }
  return text.substr(0, end) + grouped;
}

}  // namespace

// Without the maths library, which the Linux module does not link: every
// double from 2^52 on is an integer.
bool IsInteger(double value) {
  if (!isfinite(value)) return false;
  if (fabs(value) >= 4503599627370496.0) return true;
  return value == static_cast<double>(static_cast<int64_t>(value));
}

std::string DescribeReceived(Napi::Value value) {
  switch (value.Type()) {
    case napi_null:
      return "null";
    case napi_undefined:
      return "undefined";
    case napi_bigint:
      return "type bigint (" + PrimitiveText(value) + "n)";
    case napi_number:
      return "type number (" +
             (IsNegativeZero(value) ? std::string("-0")
                                    : PrimitiveText(value)) +
             ")";
    case napi_boolean:
      return value.As<Napi::Boolean>().Value() ? "type boolean (true)"
                                               : "type boolean (false)";
    case napi_symbol: {
      Napi::Value description = value.As<Napi::Object>().Get("description");
      std::string text = description.IsString()
                             ? description.As<Napi::String>().Utf8Value()
                             : std::string();
      return "type symbol (Symbol(" + text + "))";
    }
    case napi_function: {
      Napi::Value name = value.As<Napi::Object>().Get("name");
      if (value.Env().IsExceptionPending()) return std::string();
      return "function " + name.ToString().Utf8Value();
    }
    case napi_object:
      return DescribeObject(value.As<Napi::Object>());
    case napi_string:
      return "type string (" +
             DescribeText(value.As<Napi::String>().Utf8Value()) + ")";
    default:
      return "an object";
  }
}

std::string InspectString(const std::string& text) {
  // util.inspect's choice of quotes: the first kind the text does not hold.
  char quote = '\'';
  if (text.find('\'') != std::string::npos) {
    if (text.find('"') == std::string::npos) {
      quote = '"';
    } else if (text.find('`') == std::string::npos &&
               text.find("${") == std::string::npos) {
      quote = '`';
    }
  }
  std::string shown(1, quote);
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    uint32_t codePoint = NextCodePoint(text, &at);
    switch (codePoint) {
      case '\b':
        shown += "\\b";
        continue;
      case '\t':
        shown += "\\t";
        continue;
      case '\n':
        shown += "\\n";
        continue;
      case '\f':
        shown += "\\f";
        continue;
      case '\r':
        shown += "\\r";
        continue;
      case '\\':
        shown += "\\\\";
        continue;
      case '\'':
        shown += quote == '\'' ? "\\'" : "'";
        continue;
      default:
        break;
    }
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
      shown += "\\x" + Hex2(codePoint);
    } else {
      shown.append(text, start, at - start);
    }
  }
  return shown + quote;
}

std::string DescribeNumber(Napi::Value number) {
  if (IsNegativeZero(number)) return "-0";
  double value = number.As<Napi::Number>().DoubleValue();
  std::string text = PrimitiveText(number);
  if (IsInteger(value) && fabs(value) > 4294967296.0) {
    return AddNumericalSeparator(text);
  }
  return text;
}

void RaiseTypeError(Napi::Env env, const char* code,
                    const std::string& message) {
  if (env.IsExceptionPending()) return;
  Napi::Error error = Napi::TypeError::New(env, message);
  error.Set("code", code);
  error.ThrowAsJavaScriptException();
}

void RaiseInvalidType(Napi::Env env, const std::string& property,
                      const char* expected, Napi::Value received) {
  // Describing the value may run a getter of the caller's, which may throw.
  std::string description = DescribeReceived(received);
  RaiseTypeError(env, "ERR_INVALID_ARG_TYPE",
                 "The \"options." + property + "\" property must be " +
                     expected + ". Received " + description);
}

void RaiseInvalidValue(Napi::Env env, const std::string& property,
                       const char* requirement, const std::string& inspected) {
  size_t units = 0;
  std::string shown = Utf16Prefix(inspected, 128, &units);
  if (units > 128) shown += "...";
  RaiseTypeError(env, "ERR_INVALID_ARG_VALUE",
                 "The property 'options." + property + "' must be " +
                     requirement + ". Received " + shown);
}

void RaiseOutOfRange(Napi::Env env, const std::string& what,
                     const std::string& range, const std::string& received) {
  if (env.IsExceptionPending()) return;
  Napi::Error error =
      Napi::RangeError::New(env, "The value of \"options." + what +
                                     "\" is out of range. It must be " + range +
                                     ". Received " + received);
  error.Set("code", "ERR_OUT_OF_RANGE");
  error.ThrowAsJavaScriptException();
}
