// Written in C, so that the GTK chooser program (C) shares it with the
// backends (C++).

#include "pkr_utf8.h"

static bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// `available` must be at least 1, since s[0] is read unchecked. The bytes E2 82 AC give 0x2, then
// 0x82, then 0x20AC, with length 3.
size_t PKRi_Utf8Unit(const unsigned char* s, size_t available, bool* valid,
                     uint32_t* codePoint) {
  *valid = false;
  *codePoint = 0xFFFD;
  unsigned char lead = s[0];
  if (lead < 0x80) {
    *valid = true;
    *codePoint = lead;
    return 1;
  }
  // The sequence's length and the range its second byte must fall in.
  size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  uint32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // E0 with a second byte below A0 would be overlong; ED with one above 9F would be a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  // The second byte is not consumed, as it may start a character itself: in C2 41 the 'A' is read
  // next.
  if (available < 2 || s[1] < low || s[1] > high) return 1;
  value = (value << 6) | (s[1] & 0x3F);
  size_t n = 2;
  while (n < length && n < available && IsContinuation(s[n])) {
    value = (value << 6) | (s[n] & 0x3F);
    ++n;
  }
  // A sequence cut short, such as a final E2 82, returns 2 with *valid false and *codePoint still
  // 0xFFFD.
  if (n == length) {
    *valid = true;
    *codePoint = value;
  }
  return n;
}

bool PKRi_IsUtf8(const char* text, size_t length) {
  const unsigned char* s = (const unsigned char*)text;
  size_t i = 0;
  while (i < length) {
    bool valid;
    uint32_t codePoint;
    i += PKRi_Utf8Unit(s + i, length - i, &valid, &codePoint);
    if (!valid) return false;
  }
  return true;
}
