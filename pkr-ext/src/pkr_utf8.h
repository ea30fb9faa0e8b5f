// The UTF-8 scan that every backend shares: where one character of a UTF-8
// text ends, and whether it is well-formed (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF).
#ifndef PKR_UTF8_H_
#define PKR_UTF8_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The unit at `s`, of at most `available` (> 0) bytes: one well-formed
// character, or one ill-formed run (its lead byte and the continuation
// bytes that could still have completed it, Unicode's "maximal subpart", so
// a text with a replacement per run reads as every UTF-8 converter makes
// it). Returns the unit's length; *codePoint is the character, or U+FFFD for
// an ill-formed run. *valid tells which.
size_t PKRi_Utf8Unit(const unsigned char* s, size_t available, bool* valid,
                     uint32_t* codePoint);

// True when the `length` bytes at `text` are well-formed UTF-8.
bool PKRi_IsUtf8(const char* text, size_t length);

#ifdef __cplusplus
}
#endif

#endif  // PKR_UTF8_H_
