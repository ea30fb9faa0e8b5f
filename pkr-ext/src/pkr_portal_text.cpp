// The backend's growable text and the well-formed UTF-8 that D-Bus needs.

#include <string.h>

#include "pkr_portal_internal.h"

namespace {

// Makes room for `extra` more bytes and the terminator.
bool Reserve(PortalText* text, size_t extra) {
  size_t needed = text->length + extra + 1;
  if (needed <= text->capacity) return true;
  size_t capacity = text->capacity < 32 ? 32 : text->capacity;
  while (capacity < needed) capacity *= 2;
  char* data = static_cast<char*>(PKRi_Malloc(capacity));
  if (data == nullptr) return false;
  if (text->data != nullptr) {
    memcpy(data, text->data, text->length + 1);
    PKRi_Free(text->data);
  } else {
    data[0] = '\0';
  }
  text->data = data;
  text->capacity = capacity;
  return true;
}

// What a lead byte starts: the sequence's length and the range its second
// byte must fall in (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF). False for a byte that starts no sequence of two or more.
bool SequenceShape(unsigned char lead, size_t* length, unsigned char* low,
                   unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    *length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    *length = 3;
    if (lead == 0xE0) *low = 0xA0;
    if (lead == 0xED) *high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    *length = 4;
    if (lead == 0xF0) *low = 0x90;
    if (lead == 0xF4) *high = 0x8F;
  } else {
    return false;
  }
  return true;
}

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The bytes at `s` that make up one character or one replacement: *valid
// tells which. An ill-formed run is the lead byte and the continuation bytes
// that could still have completed it (Unicode's "maximal subpart"), so the
// reading never passes the terminator.
size_t NextUnit(const unsigned char* s, bool* valid) {
  *valid = true;
  if (s[0] < 0x80) return 1;
  size_t length;
  unsigned char low;
  unsigned char high;
  *valid = false;
  if (!SequenceShape(s[0], &length, &low, &high)) return 1;
  if (s[1] < low || s[1] > high) return 1;
  size_t n = 2;
  while (n < length && IsContinuation(s[n])) ++n;
  *valid = n == length;
  return n;
}

}  // namespace

bool PKRi_TextAppend(PortalText* text, const char* bytes, size_t length) {
  if (!Reserve(text, length)) return false;
  memcpy(text->data + text->length, bytes, length);
  text->length += length;
  text->data[text->length] = '\0';
  return true;
}

bool PKRi_TextAppendString(PortalText* text, const char* string) {
  return PKRi_TextAppend(text, string, strlen(string));
}

bool PKRi_TextAppendChar(PortalText* text, char c) {
  return PKRi_TextAppend(text, &c, 1);
}

void PKRi_TextFree(PortalText* text) {
  if (text->data != nullptr) PKRi_Free(text->data);
  *text = PortalText{};
}

char* PKRi_TextRelease(PortalText* text) {
  if (!Reserve(text, 0)) return nullptr;
  char* data = text->data;
  *text = PortalText{};
  return data;
}

bool PKRi_IsWellFormedUtf8(const char* string) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(string);
  while (*s != 0) {
    bool valid;
    s += NextUnit(s, &valid);
    if (!valid) return false;
  }
  return true;
}

bool PKRi_AppendWellFormedUtf8(PortalText* text, const char* string) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  const unsigned char* s = reinterpret_cast<const unsigned char*>(string);
  while (*s != 0) {
    bool valid;
    size_t length = NextUnit(s, &valid);
    bool ok =
        valid ? PKRi_TextAppend(text, reinterpret_cast<const char*>(s), length)
              : PKRi_TextAppend(text, kReplacement, 3);
    if (!ok) return false;
    s += length;
  }
  return Reserve(text, 0);
}
