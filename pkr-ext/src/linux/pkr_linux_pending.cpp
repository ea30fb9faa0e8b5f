// Providers still being written.
#include "pkr_linux_dialog.h"

ProviderOutcome PKRi_RunGtkChooser(const LinuxDialog&, DialogCloser,
                                   PathSetHandle*) {
  return ProviderUnable("not built yet");
}
