// Message boxes as every Linux provider is asked for one, and what a
// provider's attempt at one came to.
//
// The providers, tried in order by the message-box chain
// (pkr_linux_message.cpp): our own GTK program, zenity and kdialog; the
// desktop portal has no message boxes. A provider either shows the box and
// returns its outcome, or finds that it cannot: for every call in this
// process (the program is not installed, there is no display), or for this
// call only (it has fewer buttons than the call asks for). The chain then
// tries the next.
#ifndef PKR_LINUX_MESSAGE_H_
#define PKR_LINUX_MESSAGE_H_

#include "pkr.h"

// What came of one provider's attempt. `unable` is null when it showed the
// box: `result` is then Chosen (the answer in the run's out-record),
// Cancelled (its closer ended it), or Failed with its message recorded.
// Otherwise nothing was shown, nothing is left running, nothing was
// recorded, and `unable` says why in a few words for the chain's message (a
// constant text); `thisCallOnly` tells that another call may still be shown
// by it.
struct MessageOutcome {
  DialogResult result;
  const char* unable;
  bool thisCallOnly;
};

inline MessageOutcome MessageShown(DialogResult result) {
  return MessageOutcome{result, nullptr, false};
}
inline MessageOutcome MessageUnable(const char* why) {
  return MessageOutcome{Failed, why, false};
}
inline MessageOutcome MessageUnableThisCall(const char* why) {
  return MessageOutcome{Failed, why, true};
}

// A provider, on the message box's thread. `options` has been checked by
// the caller (pkr.h) and its type is one of PKR_MESSAGE_*. It returns when
// the box has ended; when `closer` (may be null) is closed meanwhile, it
// ends the box, and everything it started has ended, before it returns
// Cancelled. On Chosen, *outResult holds the answer: a response below
// buttonCount, and the check box's state (as given when the provider has no
// check box or the call none).
using MessageRun = MessageOutcome (*)(const MessageBoxOptions& options,
                                      DialogCloser closer,
                                      MessageBoxResult* outResult);

MessageOutcome PKRi_ShowGtkMessage(const MessageBoxOptions& options,
                                   DialogCloser closer,
                                   MessageBoxResult* outResult);
MessageOutcome PKRi_ShowZenityMessage(const MessageBoxOptions& options,
                                      DialogCloser closer,
                                      MessageBoxResult* outResult);
MessageOutcome PKRi_ShowKdialogMessage(const MessageBoxOptions& options,
                                       DialogCloser closer,
                                       MessageBoxResult* outResult);

// The title a box gets when the call gives none: the type's own word, as
// desktops title their message boxes, never a program's name.
const char* PKRi_DefaultMessageTitle(uint32_t type);

#endif  // PKR_LINUX_MESSAGE_H_
