// The portal as the first provider of the chain.

#include <string.h>

#include "pkr_linux_dialog.h"
#include "pkr_portal_internal.h"
#include "pkr_portal_messages.h"

namespace msg = pkr_portal_messages;

ProviderOutcome PKRi_RunPortal(const LinuxDialog& dialog, DialogCloser,
                               PathSetHandle* outPaths) {
  DialogResult result = PKRi_RunPortalDialog(&dialog, outPaths);
  // Only a Failed result has recorded a message, so the error is read after this.
  if (result != Failed) return ProviderShown(result);
  const char* error = PKR_GetError();
  // Compares addresses, not text: the last error refers to the message constant itself, and a copy
  // with equal wording would not match.
  if (error == msg::kNoLibdbus) return ProviderUnable("no D-Bus library");
  if (error == msg::kNoSessionBus) return ProviderUnable("no session bus");
  if (error == msg::kNoPortal) return ProviderUnable("no desktop portal");
  // Any other failure stays Failed rather than unable, so it is not taken as a reason to ask the
  // next provider.
  return ProviderShown(result);
}
