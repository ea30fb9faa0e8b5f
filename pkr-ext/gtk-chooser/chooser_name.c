/* The save dialog's name with the current filter's extension. */
#include "chooser_name.h"

#include <stdlib.h>
#include <string.h>

static char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

/* Whether `name` (of `length` bytes) ends in '.' and `extension`, with
 * something before them. */
static int ends_with_extension(const char* name, size_t length,
                               const char* extension) {
  size_t tail = strlen(extension) + 1;
  if (length <= tail) return 0;
  const char* at = name + length - tail;
  if (at[0] != '.') return 0;
  for (size_t i = 1; i < tail; ++i) {
    if (ascii_lower(at[i]) != ascii_lower(extension[i - 1])) return 0;
  }
  return 1;
}

char* chooser_name_for_filter(const ChooserRequest* request, size_t filter,
                              const char* name, int* outOfMemory) {
  *outOfMemory = 0;
  if (filter >= request->filterCount || name == NULL) return NULL;
  const char* wanted = request->filters[filter].extension;
  size_t length = strlen(name);
  if (wanted == NULL || length == 0) return NULL;
  /* Where the kept part of the name ends: before the longest of the
   * request's extensions it ends in, or at its end. */
  size_t base = length;
  for (size_t i = 0; i < request->filterCount; ++i) {
    const char* extension = request->filters[i].extension;
    if (extension == NULL || !ends_with_extension(name, length, extension)) {
      continue;
    }
    size_t at = length - strlen(extension) - 1;
    if (at < base) base = at;
  }
  if (base == length && strchr(name, '.') != NULL) return NULL;
  if (base < length && strcmp(name + base + 1, wanted) == 0) return NULL;
  size_t extensionLength = strlen(wanted);
  char* result = malloc(base + 1 + extensionLength + 1);
  if (result == NULL) {
    *outOfMemory = 1;
    return NULL;
  }
  memcpy(result, name, base);
  result[base] = '.';
  memcpy(result + base + 1, wanted, extensionLength + 1);
  return result;
}
