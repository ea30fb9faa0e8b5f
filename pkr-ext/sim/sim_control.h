// What tests can do with the simulated platform: script the user who answers
// each dialog, make platform calls and allocations fail, and read the journal
// of every call and the audits of what is still held.
//
// Everything here is safe to call from any thread. Reset() starts a new case:
// it forgets the journal, the scripts, the faults and the messages still
// queued, and the audits count only what was obtained after it.
//
// Scripts reach these through the sim build's `__sim` export
// (src/sim_control_export.cc), under the names given with each: reset(),
// answer({kind: 'choose'|'cancel'|'fail'|'message' (see
// sim_message_control.h), paths, showResult, hold,
// noWindowFor, prompt (a flag: Windows's overwrite question), title,
// fileTypeIndex (1-based), controls ({id: true|false for a check button, an
// item id for a combo box})}), release(title), showing(), shown() (each
// dialog with its clientGuid, startFolder and controls: {kind: 'check', id,
// label, checked}, {kind: 'group', id, label}, {kind: 'combo', id, items:
// [{id, label}], selected}, and group: its group's id for a control added
// inside one), journal(), audit(),
// failCall(operation, nth, result), failAllocation('backend' | 'binding',
// kth), allocationCount(heap), withholdFileDialog2(flag),
// setParsingResult(path, result), setRecording(flag), changeCount(),
// changedSince(count), and for windows createWindow() (a bigint handle, for
// a script to pass as an owner), destroyWindow(handle) and
// isWindowEnabled(handle). When the environment variable
// TESSALY_SIM_EXIT_AUDIT names a file as the module loads, the audit is
// written there as JSON when the process exits (WriteAuditAtExit).
#ifndef SIM_CONTROL_H_
#define SIM_CONTROL_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim_windows.h"

namespace sim {

void Reset();

// --- The user ---------------------------------------------------------------

// How the user answers one dialog. An answer with a title is given only to a
// dialog with exactly that title; one without a title goes to any dialog that
// has no answer of its own. Answers are used once, in the order scripted. A
// dialog that finds no answer is cancelled at once.
struct Answer {
  enum class Kind { Choose, Cancel, Fail };
  Kind kind = Kind::Cancel;
  // Kind::Choose: the chosen items, as UTF-8 paths. A path that starts with
  // "::" stands for an item with no file-system path. With none, the dialog
  // has no single result and an empty array of results.
  std::vector<std::string> paths;
  // Kind::Fail: what Show returns.
  HRESULT showResult = E_FAIL;
  // Keep the dialog open until Release() lets it go, or until the dialog
  // is closed (IFileDialog::Close).
  bool hold = false;
  // While shown, IOleWindow::GetWindow gives no window for this many calls,
  // as for a dialog whose window is still being made.
  int noWindowFor = 0;
  // The dialog shows a prompt of its own (as the save dialog asks before
  // overwriting a file): a window owned by the dialog's, which is disabled
  // while the prompt is up. Close does nothing meanwhile. The prompt goes,
  // and the dialog takes input again, when its loop takes the one message
  // that its kind answers to; it ignores every other.
  // Kind::Choose: the file type (1-based) the user leaves selected when
  // accepting; 0: the dialog's current one.
  UINT fileTypeIndex = 0;
  // Kind::Choose: the state the user leaves custom controls in, by control
  // id; a control not named stays as set up. An answer that names a control
  // the dialog lacks, or an item its combo box lacks, is a violation.
  struct ControlState {
    bool isCheck = true;  // a check button's state, else a combo box's item
    bool checked = false;
    DWORD item = 0;
  };
  std::map<DWORD, ControlState> controls;
  enum class Prompt {
    None,
    // Windows's overwrite question, a Yes/No message box: answered No by
    // its No button (WM_COMMAND with IDNO); deaf to WM_CLOSE, as a box
    // without a Cancel button is.
    YesNoBox,
    // The same question as a task dialog: answered No by TDM_CLICK_BUTTON
    // with IDNO; deaf to WM_CLOSE and to WM_COMMAND.
    YesNoTaskDialog,
    // A notice with an OK button only: nothing to answer No to; it goes
    // on WM_CLOSE, as on its close button.
    Notice,
  };
  Prompt prompt = Prompt::None;
  std::string title;
};

Answer Choose(std::vector<std::string> paths);
Answer Cancel();
Answer FailShow(HRESULT showResult);
Answer Held(Answer answer);
Answer NoWindowFor(int getWindowCalls, Answer answer);
Answer WithPrompt(Answer answer,
                  Answer::Prompt prompt = Answer::Prompt::YesNoBox);
Answer ForTitle(std::string title, Answer answer);
// The user leaves this file type (1-based) selected.
Answer WithFileType(UINT fileTypeIndex, Answer answer);
// The user leaves a check button checked or not, or a combo box on an item.
Answer WithCheck(DWORD controlId, bool checked, Answer answer);
Answer WithSelection(DWORD controlId, DWORD itemId, Answer answer);

void ScriptAnswer(Answer answer);

// Lets held dialogs go: those with this title, or all when it is empty.
void Release(const std::string& title = "");

// A shown dialog has a window of its own, and a hidden one that it owns,
// on its thread, and runs a modal message loop there, as the Shell's does:
// it takes the thread's posted messages and its due thread timers, each
// through the thread's WH_GETMESSAGE hooks, until it ends. A held dialog
// ends when Release() lets it go (with its answer) or when IFileDialog::Close
// is called on its thread (Show returns Close's code and no result); an
// answer that is not held ends the dialog as soon as the loop finds nothing
// to take: every message in the queue, those posted while the loop runs (by
// a hook, or from another thread) included, and every timer that has come
// due go through the hooks first. A close that comes after the user let the
// dialog go changes nothing: the user's answer stands.
//
// Owner windows, as Wine's Shell treats them: a dialog whose owner is a
// window disables it while it is shown and enables it again afterwards (if
// it was enabled before and still exists). Destroying the owner leaves the
// dialog open. An owner that is not a window (never made, or destroyed)
// shows nothing: Show returns S_OK at once, takes no answer, and the dialog
// has no result (GetResult and GetResults fail).

// The number of dialogs inside Show right now.
int ShowingCount();
// Waits until at least `count` dialogs are inside Show; false on timeout.
bool WaitUntilShowing(int count, int timeoutMs);
// Waits until `condition` holds, checking it at once and after every change
// of the stand-in's state, with the stand-in's lock held (it may call the
// stand-in, not the backend); false on timeout.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// What the user saw when a dialog was shown, in the order of the Show calls.
struct FileType {
  std::string name;
  std::string pattern;
};
// A custom control of a dialog (IFileDialogCustomize), in the order added.
// EndVisualGroup adds no entry: a control added inside a group names it.
struct ControlItem {
  DWORD id = 0;
  std::string label;
};
struct ShownControl {
  enum class Kind { Check, Group, Combo };
  Kind kind = Kind::Check;
  DWORD id = 0;
  std::string label;               // a check button's or a group's
  bool checked = false;            // a check button's
  std::vector<ControlItem> items;  // a combo box's, in the order added
  bool hasSelection = false;       // a combo box's
  DWORD selected = 0;              // ... its selected item's id
  bool inGroup = false;            // added inside a visual group
  DWORD group = 0;                 // ... that group's id
};
struct ShownDialog {
  std::string kind;  // "open" or "save"
  std::vector<FileType> fileTypes;
  uint32_t fileTypeIndex = 0;  // 0: never set
  bool hasDefaultExtension = false;
  std::string defaultExtension;
  std::string defaultFolder;  // empty: none set
  bool hasFileName = false;
  std::string fileName;
  FILEOPENDIALOGOPTIONS options = 0;
  std::string title;
  std::string okLabel;
  std::string cancelLabel;
  uintptr_t owner = 0;
  // SetClientGuid's GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; empty:
  // never set.
  std::string clientGuid;
  // The folder the dialog opened in: the one chosen last under its client
  // GUID (since Reset) when there is one, else the default folder.
  std::string startFolder;
  std::vector<ShownControl> controls;
};
std::vector<ShownDialog> ShownDialogs();

// --- The Shell's parsing of paths -------------------------------------------

// Makes SHCreateItemFromParsingName return `result` for this exact UTF-8
// path; every other path parses to an item.
void SetParsingResult(const std::string& path, HRESULT result);

// --- Windows ----------------------------------------------------------------

// A top-level window of the test's, enabled, for use as a dialog's owner.
// Handles are never reused.
HWND CreateWindow();
// Destroys a window made by CreateWindow; a dialog it owns stays open.
void DestroyWindow(HWND window);
// Whether the handle is a live window, and whether it is enabled (false for
// a handle that is no window).
bool WindowExists(HWND window);
bool WindowEnabled(HWND window);

// --- Faults -----------------------------------------------------------------

// Makes the n-th call (counted from 1 since Reset) of a platform operation
// return `result` without doing anything. Operations are named as in the
// journal: "CoInitializeEx", "CoCreateInstance", "SHCreateItemFromParsingName",
// "SetFileTypes", "QueryInterface", "Show", "GetDisplayName", "GetCount",
// "GetWindow", "Close", "SetClientGuid", "GetFileTypeIndex", "AddCheckButton",
// "StartVisualGroup", "AddComboBox", "AddControlItem",
// "SetSelectedControlItem", "EndVisualGroup", "GetCheckButtonState",
// "GetSelectedControlItem", ... A call that returns a BOOL, a handle or a timer
// id instead of an HRESULT fails with FALSE, null or 0 and journals
// `result`: "PostThreadMessageW", "PostMessageW", "PeekMessageW" (takes
// nothing), "SetWindowsHookExW", "UnhookWindowsHookEx", "SetTimer",
// "KillTimer". GetCurrentThreadId, CallNextHookEx, EnumThreadWindows,
// user32's GetWindow (GW_OWNER; it shares the name, and the count, with the
// dialog's IOleWindow::GetWindow, which can fail), IsWindowVisible,
// EnableWindow and IsWindowEnabled cannot fail, as on Windows: they are
// counted, and run OnCall actions, all the same.
void FailCall(const std::string& operation, int nth, HRESULT result);

// Runs `action` on the calling thread when the n-th call (counted from 1
// since Reset) of a platform operation is made, before the call does
// anything (and before a fault scripted for it), e.g. to close a dialog at a
// chosen step of its set-up. It runs with the stand-in's lock held: it may
// call the backend and the stand-in on that thread, but must not wait for
// another thread.
void OnCall(const std::string& operation, int nth,
            std::function<void()> action);

enum class Heap { Backend, Binding };
// Makes the k-th allocation (counted from 1 since Reset) of a heap fail.
void FailAllocation(Heap heap, int kth);
// The number of allocations of a heap since Reset.
int AllocationCount(Heap heap);

// Dialogs stop offering IFileDialog2, as on systems that lack it.
void WithholdFileDialog2(bool withhold);

// --- Journal ----------------------------------------------------------------

struct Call {
  int thread = 0;      // a small number per thread, in order of first use
  std::string object;  // "com", "shell", "dialog#1", "item#2", "array#1", ...
  std::string operation;
  std::vector<std::string> args;
  HRESULT result = S_OK;  // S_OK for calls that return no HRESULT
};
std::vector<Call> Journal();
// Stops (or resumes) keeping the journal and what each dialog showed, for
// long runs that must not grow; faults, answers and audits work as before.
void SetRecording(bool record);
// Thread, queue and timer calls are journalled on the object "user" with the
// thread ids, message numbers and timer ids in hex; a call that returns a
// BOOL journals S_OK for TRUE (PeekMessageW: S_OK when it took a message,
// S_FALSE when there was none). The loop of a shown dialog takes its
// messages without a journal entry of its own.
// One call as text: `dialog#1 SetTitle("Pick") -> S_OK`.
std::string Describe(const Call& call);
// An HRESULT by its name where it has one, else in hex.
std::string DescribeResult(HRESULT result);

// --- Audits -----------------------------------------------------------------

struct ApartmentAudit {
  int thread = 0;
  int starts = 0;       // successful CoInitializeEx, S_FALSE included
  int ends = 0;         // CoUninitialize
  int changedMode = 0;  // CoInitializeEx answered RPC_E_CHANGED_MODE
};
struct Audit {
  int liveObjects = 0;  // Shell objects with references left
  int coTaskMemBlocks = 0;
  int backendHeapBlocks = 0;
  int bindingHeapBlocks = 0;
  int hooks = 0;               // message hooks still installed
  int timers = 0;              // thread timers still running
  int postedMessages = 0;      // posted thread messages nobody has taken
  int activationContexts = 0;  // made and not released
  int activeContexts = 0;      // activated and not deactivated
  int loadedLibraries = 0;     // references LoadLibraryW took and kept
  std::vector<ApartmentAudit> apartments;
  // Misuse seen: a double free, a call on the wrong thread or after COM
  // ended, an object outliving its apartment, an unbalanced CoUninitialize.
  std::vector<std::string> violations;
};
// Counts only what was obtained since Reset.
Audit TakeAudit();
// True when nothing is held, COM is balanced on every thread and nothing was
// misused; otherwise `problems` says what.
bool AuditIsClean(const Audit& audit, std::string* problems);

// The calling thread's number in the journal.
int CurrentThread();

// --- Changes ---------------------------------------------------------------

// A count that moves on whenever the stand-in's state changes: a platform
// call is made, a dialog starts or stops showing, a held dialog is let go, an
// object, CoTaskMem block or heap block is freed, a window is made,
// destroyed, disabled or enabled, a message is posted or taken, or Reset
// runs. A test that
// waits for a state reads the count, checks the state, and waits for the
// count to move on before it checks again, so it follows events rather than
// the clock.
uint64_t ChangeCount();

// Called after every change, on the thread that made it and with the
// stand-in's lock held: an observer only hands the news on (it must not call
// back into the stand-in). Observers are told until they are removed.
using ChangeObserver = void (*)(void* context);
void AddChangeObserver(ChangeObserver observer, void* context);
void RemoveChangeObserver(ChangeObserver observer, void* context);

// --- The audit at the end of the process
// -----------------------------------------

// When `path` is not empty, writes the audit as TakeAudit gives it then
// (with whether it is clean, and its problems) as one JSON object to that
// file when the process exits, after the runtime has joined its threads.
// Later calls change the file.
void WriteAuditAtExit(const std::string& path);
// The audit as that JSON object.
std::string AuditJson(const Audit& audit);

// --- The binding's heap
// -------------------------------------------------------

// The binding's own blocks (its texts and records), tracked like the
// backend's so that tests can see every record released exactly once.
void* BindingHeapAlloc(size_t size);
void BindingHeapFree(void* block);

}  // namespace sim

#endif  // SIM_CONTROL_H_
