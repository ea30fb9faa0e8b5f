// Where the GTK chooser program is: beside the module's own file, never
// wherever $PATH leads, so that the program run is the one shipped with
// the module.

#include <dlfcn.h>
#include <string.h>

#include "pkr_gtk_internal.h"
#include "pkr_gtk_protocol.h"

bool PKRi_GtkChooserPath(char** outPath) {
  *outPath = nullptr;
  Dl_info info;
  // The file the loader mapped this function from: the module (node hands
  // it an absolute path).
  if (dladdr(reinterpret_cast<void*>(&PKRi_GtkChooserPath), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] != '/') {
    return true;
  }
  const char* slash = strrchr(info.dli_fname, '/');
  LinuxText path{};
  size_t folderLength = static_cast<size_t>(slash - info.dli_fname) + 1;
  if (!PKRi_TextAppend(&path, info.dli_fname, folderLength) ||
      !PKRi_TextAppendString(&path, PKR_GTK_PROGRAM_NAME)) {
    PKRi_TextFree(&path);
    return false;
  }
  *outPath = PKRi_TextRelease(&path);
  return *outPath != nullptr;
}
