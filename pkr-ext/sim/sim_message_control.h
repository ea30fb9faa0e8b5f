// What tests can do with the stand-in's task dialog (sim_task_dialog.cpp):
// script the user who answers each message box, read what each was given,
// and take common controls 6 or the module's manifest away. Reset() (see
// sim_control.h) forgets these too; faults (FailCall) and OnCall actions
// apply to every call here under its Windows name: "GetModuleHandleExW",
// "CreateActCtxW", "ActivateActCtx", "DeactivateActCtx", "LoadLibraryW",
// "GetProcAddress", "FreeLibrary" (each fails with FALSE, null or
// INVALID_HANDLE_VALUE and journals the result given), "ReleaseActCtx"
// (cannot fail) and "TaskDialogIndirect" (returns the result given).
//
// Scripts reach these through the sim build's `__sim` export under the
// names given with each: answerMessage({way, button, checkbox, result, hold,
// title}), messageBoxes(), withholdCommonControls6(flag),
// withholdManifest(flag), and the backend's forgetCommonControls(), which
// makes the next message box a process's first; showing() and
// release(title) count and let go of held message boxes as of file dialogs.
// The audit allows the one context and the one common controls 6 reference
// that a process keeps.
#ifndef SIM_MESSAGE_CONTROL_H_
#define SIM_MESSAGE_CONTROL_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "sim_windows.h"

namespace sim {

// How the user ends one message box.
struct MessageAnswer {
  enum class Way {
    Button,  // clicks the button at `button` (an index into pButtons)
    Return,  // presses Return: the default button
    // Presses Escape: a WM_KEYDOWN for the dialog's window through the
    // thread's queue, which the dialog itself ignores, as Wine 8's does
    // when it has no Cancel button of its own. One that leaves the box open
    // is a violation (and the box ends with IDCANCEL, so that no test
    // hangs).
    Escape,
    // Clicks the title bar's close box: IDCANCEL, where cancellation is
    // allowed.
    CloseBox,
    Fail,  // TaskDialogIndirect returns `result` without showing
  };
  Way way = Way::CloseBox;
  uint32_t button = 0;
  // The check box's state when the user leaves it: -1 as it was shown, 0
  // unchecked, 1 checked. A state given for a box without one is a
  // violation.
  int checkbox = -1;
  HRESULT result = E_FAIL;
  // Keep the box open until Release() lets it go or WM_CLOSE ends it.
  bool hold = false;
  // Given only to a box with exactly this window title; empty: any box that
  // has no answer of its own. An unscripted box is closed by its close box
  // at once.
  std::string title;
};
void ScriptMessageAnswer(MessageAnswer answer);

// What a message box was given, in the order of the TaskDialogIndirect
// calls.
struct ShownButton {
  int id = 0;
  std::string label;
};
struct ShownMessageBox {
  TASKDIALOG_FLAGS flags = 0;
  TASKDIALOG_COMMON_BUTTON_FLAGS commonButtons = 0;
  std::string title;
  bool hasTitle = false;
  std::string mainInstruction;
  std::string content;
  bool hasContent = false;
  // "none", "information", "warning", "error", "shield", or "other".
  std::string icon;
  std::vector<ShownButton> buttons;
  int defaultButton = 0;
  std::string verificationText;
  bool hasVerification = false;
  uintptr_t owner = 0;
  bool hasCallback = false;
};
std::vector<ShownMessageBox> ShownMessageBoxes();

// Owners, as Wine's task dialog treats them: an owner window is disabled
// while its box is shown and enabled again afterwards (if it was enabled
// and still exists); an owner that is no window shows nothing, and
// TaskDialogIndirect returns S_OK with -1 as the button, as Wine's does.

// The common controls loaded under the module's context are version 5
// (they have no TaskDialogIndirect), as for a system that cannot give 6.
void WithholdCommonControls6(bool withhold);
// The module has no manifest resource: CreateActCtxW fails with
// ERROR_RESOURCE_TYPE_NOT_FOUND.
void WithholdManifest(bool withhold);

}  // namespace sim

#endif  // SIM_MESSAGE_CONTROL_H_
