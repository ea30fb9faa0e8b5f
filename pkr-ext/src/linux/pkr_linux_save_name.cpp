// The save dialog's preset name with the current filter's extension.

#include "pkr_linux_save_name.h"

#include <string.h>

#include "pkr_filters.h"
#include "pkr_linux_internal.h"

bool PKRi_DefaultExtension(const char* spec, const char** extension,
                           size_t* length) {
  // One step of the walk is enough: "csv,txt" gives a pointer into `spec` with length 3, not
  // terminated, while ",txt" gives length 0 and so false, without trying "txt".
  FilterSpecWalk<char> walk(spec);
  return walk.Next(extension, length) && *length > 0 &&
         memchr(*extension, '/', *length) == nullptr;
}

bool PKRi_SaveNameWithExtension(const char* name, const FilterItem* filters,
                                uint32_t count, uint32_t current, char** out) {
  *out = nullptr;
  if (name == nullptr || name[0] == '\0' || strchr(name, '.') != nullptr ||
      count == 0) {
    return true;
  }
  // PKR_NO_FILTER_INDEX is never below `count`, so it selects entry 0, which exists because a
  // count of 0 returned above.
  const FilterItem& filter = filters[current < count ? current : 0];
  const char* extension = nullptr;
  size_t length = 0;
  if (!PKRi_DefaultExtension(filter.spec, &extension, &length)) return true;
  LinuxText text{};
  bool ok = PKRi_TextAppendString(&text, name) &&
            PKRi_TextAppendChar(&text, '.') &&
            PKRi_TextAppend(&text, extension, length);
  // A failed append keeps the text built so far, so the block must be freed here.
  if (!ok) {
    PKRi_TextFree(&text);
    return false;
  }
  *out = PKRi_TextRelease(&text);
  return *out != nullptr;
}
