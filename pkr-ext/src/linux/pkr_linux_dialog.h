// One dialog as every Linux provider is asked for it, and what a provider's
// attempt at it came to.
//
// The providers, tried in order by the chain (pkr_linux_chain.cpp): the
// desktop portal, our own GTK chooser program, zenity and kdialog. A
// provider either shows the dialog and returns its outcome, or finds that it
// cannot show one on this desktop (no session bus, no display, the program
// is not installed, ...): the chain then tries the next, and does not ask
// that provider again in this process (unless it said it was unable for
// that call only).
#ifndef PKR_LINUX_DIALOG_H_
#define PKR_LINUX_DIALOG_H_

#include <stdint.h>

#include "pkr.h"

struct PathSetHandle;

enum DialogMethod { kOpenFile, kSaveFile };

// What the user chose besides the paths, as a provider tells it on Chosen.
// Preset to what the caller gave (filterIndex PKR_NO_FILTER_INDEX, each
// choice at its initial value): a provider that cannot tell leaves it so.
struct LinuxChosen {
  uint32_t filterIndex;    // into the dialog's filterList
  uint32_t* choiceValues;  // extras->choiceCount entries, or null
};

// Every text is absent or UTF-8 as the caller gave it (possibly ill-formed:
// each provider makes it what its peer needs).
struct LinuxDialog {
  DialogMethod method;
  bool multiple;   // open: several files or folders
  bool directory;  // open: folders instead of files
  const FilterItem* filterList;
  uint32_t filterCount;
  const char* folder;  // an existing folder's absolute path, or null
  const char* name;    // the save dialog's preset file name
  const char* title;
  const char* acceptLabel;
  const char* cancelLabel;
  WindowHandle parentWindow;
  // The further settings (checked by the caller: indexes in range, ids
  // unique), or null for none; a provider ignores what it cannot honour.
  const DialogExtras* extras;
  // Where a provider writes what the user chose, on Chosen only; null when
  // the caller did not ask.
  LinuxChosen* chosen;
};

// What came of one provider's attempt. `unable` is null when it showed a
// dialog: `result` is then Chosen (with the paths in the run's out-list),
// Cancelled, or Failed with its message recorded. Otherwise nothing was
// shown, nothing is left running, nothing was recorded, and `unable` says
// why in a few words for the chain's message ("no session bus", "not
// found"): a constant text. `thisCallOnly` says that this may change
// within the process (a portal that runs but has not answered in time): the
// chain asks that provider again on the next call instead of passing it over
// from then on.
struct ProviderOutcome {
  DialogResult result;
  const char* unable;
  bool thisCallOnly = false;
};

inline ProviderOutcome ProviderShown(DialogResult result) {
  return ProviderOutcome{result, nullptr};
}
inline ProviderOutcome ProviderUnable(const char* why) {
  return ProviderOutcome{Failed, why};
}
inline ProviderOutcome ProviderUnableThisCall(const char* why) {
  return ProviderOutcome{Failed, why, true};
}

// A provider, on the dialog's thread. It returns when the dialog has ended;
// when `closer` (may be null) is closed meanwhile, it ends its dialog as a
// user's cancel would, and everything it started has ended, before it
// returns Cancelled. On Chosen, *outPaths holds the chosen paths (the
// caller's to free): exactly one unless the dialog is `multiple`.
using ProviderRun = ProviderOutcome (*)(const LinuxDialog& dialog,
                                        DialogCloser closer,
                                        PathSetHandle* outPaths);

ProviderOutcome PKRi_RunPortal(const LinuxDialog& dialog, DialogCloser closer,
                               PathSetHandle* outPaths);
ProviderOutcome PKRi_RunGtkChooser(const LinuxDialog& dialog,
                                   DialogCloser closer,
                                   PathSetHandle* outPaths);
ProviderOutcome PKRi_RunZenity(const LinuxDialog& dialog, DialogCloser closer,
                               PathSetHandle* outPaths);
ProviderOutcome PKRi_RunKdialog(const LinuxDialog& dialog, DialogCloser closer,
                                PathSetHandle* outPaths);

// Runs the dialog through the chain of providers: the first that can show
// it. Failed with a message that names every provider tried and why it
// could not, when none could.
DialogResult PKRi_RunDialog(const LinuxDialog& dialog, PathSetHandle* outPaths);

// The number of provider names TESSALY_LINUX_DIALOG knows.
inline constexpr int kLinuxProviderCount = 4;

// The providers' names to try, in order, as TESSALY_LINUX_DIALOG sets them
// (every one in the chain's order without it): *count entries of `names`,
// which holds kLinuxProviderCount. False when the variable is bad.
bool PKRi_ReadDialogOrder(const char** names, int* count);

// `sentence` ("No file dialog could be shown.") with each provider's name
// and reason after it, those without a reason (null) left out: "...shown:
// gtk: not found; zenity: no display.". A text kept for the life of the
// process; `sentence` itself when none has a reason, or when out of memory.
const char* PKRi_NoProviderMessage(const char* sentence,
                                   const char* const* names,
                                   const char* const* reasons, int count);

#endif  // PKR_LINUX_DIALOG_H_
