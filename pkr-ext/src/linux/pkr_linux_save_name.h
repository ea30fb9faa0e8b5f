// The save dialog's preset name as every Linux provider gets it. A dialog
// that gives back the name as typed would save "report" where the filter
// says CSV; adding the extension after the dialog would pass by its question
// before replacing a file. So the name carries the extension from the
// start, and the question is about the file that is written.
#ifndef PKR_LINUX_SAVE_NAME_H_
#define PKR_LINUX_SAVE_NAME_H_

#include <stddef.h>
#include <stdint.h>

#include "pkr.h"

// The extension a save dialog gives a name when `spec` is the current
// filter's: its first, unless that is empty or holds a '/' (which no name
// can). False when there is none.
bool PKRi_DefaultExtension(const char* spec, const char** extension,
                           size_t* length);

// The first extension of the filter current at first (`current` when it is
// below `count`, else the first), added after a '.' to `name` when it has
// none: "report" with CSV's "csv,txt" gives "report.csv". A name holding a
// '.' has an extension (as on Windows, ".profile" too). *out is a new
// PKRi_Malloc block, or null when the name stays as it is: absent or empty,
// with an extension, no filters, or no default extension. False (recorded)
// when out of memory.
bool PKRi_SaveNameWithExtension(const char* name, const FilterItem* filters,
                                uint32_t count, uint32_t current, char** out);

#endif  // PKR_LINUX_SAVE_NAME_H_
