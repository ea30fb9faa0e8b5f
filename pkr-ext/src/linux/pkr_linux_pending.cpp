// Providers still being written.
#include "pkr_linux_dialog.h"

// Returns at once without reading its arguments, so no dialog appears and the path set stays
// unwritten.
ProviderOutcome PKRi_RunZenity(const LinuxDialog&, DialogCloser,
                               PathSetHandle*) {
  return ProviderUnable("not built yet");
}
ProviderOutcome PKRi_RunKdialog(const LinuxDialog&, DialogCloser,
                                PathSetHandle*) {
  return ProviderUnable("not built yet");
}
