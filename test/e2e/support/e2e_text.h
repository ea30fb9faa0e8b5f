// Text helpers of the e2e test programs, which report what they saw as
// JSON lines in UTF-8.
#ifndef E2E_TEXT_H_
#define E2E_TEXT_H_

#include <windows.h>

#include <string>

namespace e2e {

inline std::string ToUtf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr,
                      nullptr);
  out.resize(static_cast<size_t>(size) - 1);
  return out;
}

// Our texts hold no control characters: quotes and backslashes are all
// that JSON needs escaped in them.
inline std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace e2e

#endif  // E2E_TEXT_H_
