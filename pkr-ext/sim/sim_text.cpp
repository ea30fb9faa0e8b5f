// UTF-8 and UTF-16 conversion for the UTF-8 code page, as the platform's
// MultiByteToWideChar and WideCharToMultiByte do it with flags 0: every
// ill-formed sequence becomes U+FFFD, one per maximal ill-formed part.

#include <cstring>

#include "pkr_utf8.h"
#include "sim_state.h"

namespace sim::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Gives each UTF-16 unit of the text to `emit`; each ill-formed part
// becomes one U+FFFD, as the platform makes it.
template <class Emit>
void EachUtf16Unit(const char* text, size_t length, Emit emit) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {  // most texts are ASCII: one unit per byte
      emit(static_cast<char16_t>(s[i++]));
      continue;
    }
    bool valid;
    uint32_t cp;
    i += PKRi_Utf8Unit(s + i, length - i, &valid, &cp);
    if (cp < 0x10000) {
      emit(static_cast<char16_t>(cp));
    } else {
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  EachUtf16Unit(text, length, [&](char16_t unit) { out.push_back(unit); });
  return out;
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(&out, cp);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(&out, kReplacement);
    } else {
      AppendUtf8(&out, unit);
    }
  }
  return out;
}

}  // namespace sim::detail

int MultiByteToWideChar(UINT CodePage, DWORD, const char* lpMultiByteStr,
                        int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  if (CodePage != CP_UTF8 || lpMultiByteStr == nullptr || cbMultiByte == 0 ||
      cbMultiByte < -1 || cchWideChar < 0) {
    return 0;
  }
  // Length -1: the text is NUL-terminated and its terminator is converted.
  size_t length = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1
                                    : static_cast<size_t>(cbMultiByte);
  // Measured first, then written only when it fits, with no copy between.
  int needed = 0;
  sim::detail::EachUtf16Unit(lpMultiByteStr, length,
                             [&](char16_t) { ++needed; });
  if (cchWideChar == 0) return needed;
  if (lpWideCharStr == nullptr || cchWideChar < needed) return 0;
  LPWSTR out = lpWideCharStr;
  sim::detail::EachUtf16Unit(lpMultiByteStr, length,
                             [&](char16_t unit) { *out++ = unit; });
  return needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr,
                        int cchWideChar, char* lpMultiByteStr, int cbMultiByte,
                        const char* lpDefaultChar, BOOL* lpUsedDefaultChar) {
  // The UTF-8 code page takes no default character.
  if (CodePage != CP_UTF8 || lpWideCharStr == nullptr || cchWideChar == 0 ||
      cchWideChar < -1 || cbMultiByte < 0 || lpDefaultChar != nullptr ||
      lpUsedDefaultChar != nullptr) {
    return 0;
  }
  size_t length = 0;
  if (cchWideChar == -1) {
    while (lpWideCharStr[length] != 0) ++length;
    ++length;
  } else {
    length = static_cast<size_t>(cchWideChar);
  }
  std::string narrow = sim::detail::Utf16ToUtf8(lpWideCharStr, length);
  int needed = static_cast<int>(narrow.size());
  if (cbMultiByte == 0) return needed;
  if (lpMultiByteStr == nullptr || cbMultiByte < needed) return 0;
  memcpy(lpMultiByteStr, narrow.data(), narrow.size());
  return needed;
}
