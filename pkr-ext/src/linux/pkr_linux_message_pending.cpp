// TEMPORARY, until the Linux message boxes land: keeps the Linux module
// linking while only the Windows backend shows message boxes. The file that
// shows them on Linux replaces this one (and its line in
// cmake/linux-backend.cmake).

#include "pkr.h"
#include "pkr_linux_internal.h"

namespace {
constexpr char kNoMessageBoxes[] =
    "Message boxes are not available on Linux in this build.";
}

DialogResult PKR_ShowMessageBox(MessageBoxResult*, const MessageBoxOptions*) {
  PKRi_SetError(kNoMessageBoxes);
  return Failed;
}
