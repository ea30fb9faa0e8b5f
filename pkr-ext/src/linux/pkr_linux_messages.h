// The messages of what the Linux providers share: the chain of providers,
// the child processes that some of them run, closers and memory. As in every
// message table of the backend, the texts are constants that live as long
// as the module.
#ifndef PKR_LINUX_MESSAGES_H_
#define PKR_LINUX_MESSAGES_H_

#define PKRI_LINUX_MESSAGE_TABLE(X)                                   \
  X(kBadDialogVariable,                                               \
    "TESSALY_LINUX_DIALOG must list portal, gtk, zenity or kdialog, " \
    "separated by commas.")                                           \
  X(kNoDialog, "No file dialog could be shown.")                      \
  X(kBeforeIt, "The providers before it could not show a dialog.")    \
  X(kNoMessageBox, "No message box could be shown.")                  \
  X(kChildWaitFailed, "Waiting for the dialog program failed.")       \
  X(kStatusUnknown, "How the dialog program ended is not known.")     \
  X(kNewCloserFailed, "Could not create a dialog closer.")            \
  X(kNoPathAtIndex, "The path set has no path at that index.")        \
  X(kOutOfMemory, "Out of memory in the Linux dialog backend.")

namespace pkr_linux_messages {

#define PKRI_DEFINE_MESSAGE(id, text) inline constexpr char id[] = text;
PKRI_LINUX_MESSAGE_TABLE(PKRI_DEFINE_MESSAGE)
#undef PKRI_DEFINE_MESSAGE

#define PKRI_LIST_MESSAGE(id, text) id,
inline constexpr const char* kAll[] = {
    PKRI_LINUX_MESSAGE_TABLE(PKRI_LIST_MESSAGE)};
#undef PKRI_LIST_MESSAGE

// Why the portal is no provider of message boxes, in the few words of the
// chain's message ("portal: no message boxes").
inline constexpr char kPortalHasNoMessageBoxes[] = "no message boxes";

}  // namespace pkr_linux_messages

#endif  // PKR_LINUX_MESSAGES_H_
