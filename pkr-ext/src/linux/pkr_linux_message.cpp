// Message boxes on Linux: PKR_ShowMessageBox through the chain of message
// providers, our GTK program, zenity, kdialog, in that order or as
// TESSALY_LINUX_DIALOG lists them (the portal, which has no message boxes,
// is passed over).
//
// A provider that cannot show a message box in this process is not asked
// again, as in the file dialogs' chain; one that cannot show this call's
// (more buttons than it has) is passed over for this call only. When none
// can, the call fails with one message that names each provider and why.

#include "pkr_linux_message.h"

#include <string.h>

#include <atomic>

#include "pkr.h"
#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"
#include "pkr_linux_messages.h"

namespace msg = pkr_linux_messages;

namespace {

struct MessageProvider {
  const char* name;
  MessageRun run;
  // Why it cannot show a message box in this process; null while it may.
  std::atomic<const char*> unable;
};

MessageProvider g_messageProviders[] = {
    {"gtk", PKRi_ShowGtkMessage, {nullptr}},
    {"zenity", PKRi_ShowZenityMessage, {nullptr}},
    {"kdialog", PKRi_ShowKdialogMessage, {nullptr}},
};

MessageProvider* ProviderNamed(const char* name) {
  for (MessageProvider& provider : g_messageProviders) {
    if (strcmp(provider.name, name) == 0) return &provider;
  }
  return nullptr;
}

bool IsClosed(DialogCloser closer) {
  return closer != nullptr && PKRi_CloserIsClosed(closer);
}

uint32_t KnownType(uint32_t type) {
  return type <= PKR_MESSAGE_QUESTION ? type : PKR_MESSAGE_NONE;
}

}  // namespace

const char* PKRi_DefaultMessageTitle(uint32_t type) {
  switch (type) {
    case PKR_MESSAGE_INFO:
      return "Information";
    case PKR_MESSAGE_WARNING:
      return "Warning";
    case PKR_MESSAGE_ERROR:
      return "Error";
    case PKR_MESSAGE_QUESTION:
      return "Question";
    default:
      return "Message";
  }
}

DialogResult PKR_ShowMessageBox(MessageBoxResult* outResult,
                                const MessageBoxOptions* options) {
  const char* names[kLinuxProviderCount];
  int count = 0;
  if (!PKRi_ReadDialogOrder(names, &count)) {
    return PKRi_Fail(msg::kBadDialogVariable);
  }
  MessageBoxOptions box = *options;
  box.type = KnownType(box.type);
  DialogCloser closer = PKRi_CurrentCloser();
  // The providers tried, and why each could not show the box.
  const char* tried[kLinuxProviderCount];
  const char* reasons[kLinuxProviderCount];
  int triedCount = 0;
  bool portalListed = false;
  for (int i = 0; i < count; ++i) {
    // Closed before a box was shown: none is.
    if (IsClosed(closer)) return Cancelled;
    MessageProvider* provider = ProviderNamed(names[i]);
    if (provider == nullptr) {
      portalListed = true;
      continue;
    }
    const char* unable = provider->unable.load();
    if (unable == nullptr) {
      MessageBoxResult answer = {0, box.checkboxChecked != 0 ? 1u : 0u};
      MessageOutcome outcome = provider->run(box, closer, &answer);
      if (outcome.unable == nullptr) {
        if (outcome.result == Chosen) *outResult = answer;
        return outcome.result;
      }
      unable = outcome.unable;
      if (!outcome.thisCallOnly) {
        const char* none = nullptr;
        provider->unable.compare_exchange_strong(none, outcome.unable);
      }
    }
    tried[triedCount] = provider->name;
    reasons[triedCount++] = unable;
  }
  if (IsClosed(closer)) return Cancelled;
  // The portal is named only when nothing else was listed.
  if (triedCount == 0 && portalListed) {
    tried[0] = "portal";
    reasons[0] = msg::kPortalHasNoMessageBoxes;
    triedCount = 1;
  }
  return PKRi_Fail(
      PKRi_NoProviderMessage(msg::kNoMessageBox, tried, reasons, triedCount));
}
