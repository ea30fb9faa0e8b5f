/*
 * Tells a usable path from a non-local or badly encoded one, testing locality before encoding.
 */
#include "pkr_linux_paths.h"

#include <string.h>

#include "pkr_utf8.h"

ChosenPathCheck PKRi_CheckChosenPath(const char* bytes, size_t length) {
  if (length == 0 || bytes[0] != '/' || memchr(bytes, '\0', length) != nullptr)
    return kPathNotLocal;
  return PKRi_IsUtf8(bytes, length) ? kPathUsable : kPathNotUtf8;
}
