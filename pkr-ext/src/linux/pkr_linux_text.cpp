// The backend's growable text and the well-formed UTF-8 that D-Bus needs.

#include <string.h>

#include "pkr_linux_internal.h"
#include "pkr_utf8.h"

namespace {

// Makes room for `extra` more bytes and the terminator.
bool Reserve(LinuxText* text, size_t extra) {
  // The terminator is counted here, so even `extra` 0 gives an empty text a block.
  size_t needed = text->length + extra + 1;
  if (needed <= text->capacity) return true;
  // Doubling keeps repeated appends cheap: length 30 plus 10 needs 41 bytes, so 32 grows to 64.
  size_t capacity = text->capacity < 32 ? 32 : text->capacity;
  while (capacity < needed) capacity *= 2;
  char* data = static_cast<char*>(PKRi_Malloc(capacity));
  if (data == nullptr) return false;
  if (text->data != nullptr) {
    // The old block is freed only after the copy, terminator included; a failed allocation returns
    // earlier and leaves the text as it was.
    memcpy(data, text->data, text->length + 1);
    PKRi_Free(text->data);
  } else {
    data[0] = '\0';
  }
  text->data = data;
  text->capacity = capacity;
  return true;
}

}  // namespace

bool PKRi_TextAppend(LinuxText* text, const char* bytes, size_t length) {
  if (!Reserve(text, length)) return false;
  // `bytes` must not point into this text's own block, which Reserve may just have freed.
  memcpy(text->data + text->length, bytes, length);
  text->length += length;
  text->data[text->length] = '\0';
  return true;
}

bool PKRi_TextAppendString(LinuxText* text, const char* string) {
  return PKRi_TextAppend(text, string, strlen(string));
}

bool PKRi_TextAppendChar(LinuxText* text, char c) {
  return PKRi_TextAppend(text, &c, 1);
}

void PKRi_TextFree(LinuxText* text) {
  if (text->data != nullptr) PKRi_Free(text->data);
  *text = LinuxText{};
}

char* PKRi_TextRelease(LinuxText* text) {
  // Gives a text that never had an append a block holding just the terminator.
  if (!Reserve(text, 0)) return nullptr;
  char* data = text->data;
  *text = LinuxText{};
  return data;
}

bool PKRi_AppendWellFormedUtf8(LinuxText* text, const char* string) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  const unsigned char* s = reinterpret_cast<const unsigned char*>(string);
  size_t left = strlen(string);
  while (left > 0) {
    bool valid;
    uint32_t codePoint;
    // Each unit is at least one byte and at most `left`, so the loop ends exactly at the
    // terminator.
    size_t length = PKRi_Utf8Unit(s, left, &valid, &codePoint);
    bool ok =
        valid ? PKRi_TextAppend(text, reinterpret_cast<const char*>(s), length)
              : PKRi_TextAppend(text, kReplacement, 3);
    if (!ok) return false;
    s += length;
    left -= length;
  }
  // An empty `string` appends nothing; this still leaves text->data non-null.
  return Reserve(text, 0);
}
