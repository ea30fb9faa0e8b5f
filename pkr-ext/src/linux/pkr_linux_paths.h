// The chosen paths that a provider's peer (the portal, a program of ours, a
// tool) hands back, checked before any of them reaches the caller.
#ifndef PKR_LINUX_PATHS_H_
#define PKR_LINUX_PATHS_H_

#include <stddef.h>

#include "pkr_linux_internal.h"

enum ChosenPathCheck {
  kPathUsable,    // an absolute path in well-formed UTF-8
  kPathNotLocal,  // empty, relative, or holding a NUL
  kPathNotUtf8,   // a file name that is not UTF-8: no script string names it
};

ChosenPathCheck PKRi_CheckChosenPath(const char* bytes, size_t length);

#endif  // PKR_LINUX_PATHS_H_
