/*
 * Chooses the module handle that answers a delay-load notification; both look-ups are passed in,
 * so nothing here calls Windows itself.
 */
#include "host_module.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Only `text` is folded, so `lowerCase` must hold no capitals.
bool EqualsIgnoringCase(const char* text, const char* lowerCase) {
  for (; *lowerCase != '\0'; ++text, ++lowerCase) {
    if (LowerAscii(*text) != *lowerCase) return false;
  }
  // Rejects a longer text such as "node.exe2"; a shorter one already failed at its NUL.
  return *text == '\0';
}

}  // namespace

void* ResolveHostModule(unsigned notification, const char* libraryName,
                        ModuleLookup findLoadedLibnode,
                        ModuleLookup findMainExecutable) {
  if (notification != kPreLoadLibraryNotification || libraryName == nullptr ||
      !EqualsIgnoringCase(libraryName, "node.exe")) {
    return nullptr;
  }
  void* libnode = findLoadedLibnode();
  return libnode != nullptr ? libnode : findMainExecutable();
}
