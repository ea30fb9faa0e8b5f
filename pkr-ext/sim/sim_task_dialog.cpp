// The stand-in's message boxes: the module's own handle, activation
// contexts and the thread's stack of active ones, loading the common
// controls (version 6 only under a context made from the module's
// manifest), and the task dialog with its user.

#include <algorithm>
#include <map>
#include <string_view>

#include "sim_message_control.h"
#include "sim_state.h"

namespace sim {
namespace detail {

namespace {

// The module that holds the backend (tessaly.node, or a test program), and
// the two common controls a process can get.
const uintptr_t kOwnModule = 0x600000;
// These handles are plain numbers to compare and print. They must differ from each other, since
// GetProcAddress() and the audit tell the two versions apart by them alone.
const uintptr_t kCommonControls5 = 0x700000;
const uintptr_t kCommonControls6 = 0x710000;

// The one resource ID that CreateActCtxW() takes for the module's manifest; any other fails with
// ERROR_SXS_KEY_NOT_FOUND.
const UINT kManifestResource = 2;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_SXS_KEY_NOT_FOUND = 14007;

// One entry in a thread's stack of active contexts. The cookie identifies the activation, not the
// context, so a context activated twice has two entries with different cookies.
struct Activation {
  ULONG_PTR cookie;
  uintptr_t context;
  int generation;
};

// Guarded by the same lock as State. The contexts, activations and loaded references live on
// across Reset(), as they do in a process; the answers, the shown boxes and the two switches
// belong to one case.
struct TaskState {
  // Live contexts, each with the generation that made it.
  std::map<uintptr_t, int> contexts;
  // Starts above zero because ActiveContext() uses 0 for none. Values only go up, so the handle of
  // a released context is not handed out again and a late use of it is noticed.
  uintptr_t nextContext = 0x800010;
  ULONG_PTR nextCookie = 0x100;
  std::map<int, std::vector<Activation>> active;  // by thread, innermost last
  // One entry per reference a load took, with its generation.
  std::map<uintptr_t, std::vector<int>> loaded;
  std::vector<MessageAnswer> answers;
  std::vector<ShownMessageBox> shown;
  bool withholdCommonControls6 = false;
  bool withholdManifest = false;
};

// Expects the lock to be held, as GetState() does.
TaskState& Task() {
  static TaskState* state = new TaskState();  // never destroyed, as State
  return *state;
}

std::string ModuleName(uintptr_t module) {
  if (module == kOwnModule) return "own-module";
  if (module == kCommonControls5) return "comctl32-v5";
  if (module == kCommonControls6) return "comctl32-v6";
  return Hex(module);
}

uintptr_t Handle(const void* handle) {
  return reinterpret_cast<uintptr_t>(handle);
}

// The innermost context active on the calling thread; 0: none.
uintptr_t ActiveContext() {
  // Indexing the map makes an empty stack for a thread seen for the first time, which reads as no
  // active context.
  const auto& stack = Task().active[sim::CurrentThread()];
  return stack.empty() ? 0 : stack.back().context;
}

bool IsLoaded(uintptr_t module) {
  auto found = Task().loaded.find(module);
  // FreeLibrary() takes references out but leaves the map entry, so an entry with an empty list
  // also means not loaded.
  return found != Task().loaded.end() && !found->second.empty();
}

// The standard icons are small resource numbers cast to pointers, so they are compared as pointers
// and must not be read as text.
std::string IconName(PCWSTR icon) {
  if (icon == nullptr) return "none";
  if (icon == TD_INFORMATION_ICON) return "information";
  if (icon == TD_WARNING_ICON) return "warning";
  if (icon == TD_ERROR_ICON) return "error";
  if (icon == TD_SHIELD_ICON) return "shield";
  return "other";
}

// Copies all the text, because the caller's strings need to last only as long as the call.
// ToUtf8() turns null into an empty string, so the has... flags record whether a pointer was
// given.
ShownMessageBox Describe(const TASKDIALOGCONFIG& config) {
  ShownMessageBox shown;
  shown.flags = config.dwFlags;
  shown.commonButtons = config.dwCommonButtons;
  shown.hasTitle = config.pszWindowTitle != nullptr;
  shown.title = ToUtf8(config.pszWindowTitle);
  shown.mainInstruction = ToUtf8(config.pszMainInstruction);
  shown.hasContent = config.pszContent != nullptr;
  shown.content = ToUtf8(config.pszContent);
  // With this flag the field holds an icon handle instead of a resource name, as the two share a
  // union, so it must not be compared with the standard icons.
  shown.icon = (config.dwFlags & TDF_USE_HICON_MAIN)
                   ? "other"
                   : IconName(config.pszMainIcon);
  for (UINT i = 0; i < config.cButtons && config.pButtons != nullptr; ++i) {
    shown.buttons.push_back({config.pButtons[i].nButtonID,
                             ToUtf8(config.pButtons[i].pszButtonText)});
  }
  shown.defaultButton = config.nDefaultButton;
  shown.hasVerification = config.pszVerificationText != nullptr;
  shown.verificationText = ToUtf8(config.pszVerificationText);
  shown.owner = Handle(config.hwndParent);
  shown.hasCallback = config.pfCallback != nullptr;
  return shown;
}

// What the Shell's task dialog would refuse, or the backend should never
// ask: seen as violations.
void CheckConfig(const TASKDIALOGCONFIG& config) {
  // Each finding is recorded and the call goes on, so one bad box can report several. The loops
  // below test the pointer as well as the count, so that null buttons with a nonzero count are not
  // read.
  if (config.pButtons == nullptr || config.cButtons == 0) {
    AddViolation("TaskDialogIndirect without buttons of the caller's");
  }
  for (UINT i = 0; i < config.cButtons && config.pButtons != nullptr; ++i) {
    if (config.pButtons[i].pszButtonText == nullptr) {
      AddViolation("TaskDialogIndirect with a button without a label");
    }
    // Compares each button with those before it, so a pair is reported once: IDs 100, 101, 100
    // give one violation, at the third button. The ID is all the caller gets back, so equal ones
    // could not be told apart.
    for (UINT j = 0; j < i; ++j) {
      if (config.pButtons[j].nButtonID == config.pButtons[i].nButtonID) {
        AddViolation("TaskDialogIndirect with two buttons of ID " +
                     std::to_string(config.pButtons[i].nButtonID));
      }
    }
  }
  if (config.pszMainInstruction == nullptr) {
    AddViolation("TaskDialogIndirect without a main instruction");
  }
}

// An answer for exactly this title wins over an untitled one, even one scripted earlier. With an
// untitled answer A and then B for "Save", the first "Save" box takes B, the second takes A, and a
// third gets the default, the close box. Each answer is used once.
MessageAnswer TakeMessageAnswer(const std::string& title) {
  auto& answers = Task().answers;
  auto pick = std::find_if(answers.begin(), answers.end(), [&](const auto& a) {
    return !a.title.empty() && a.title == title;
  });
  if (pick == answers.end()) {
    pick = std::find_if(answers.begin(), answers.end(),
                        [](const auto& a) { return a.title.empty(); });
  }
  if (pick == answers.end()) return MessageAnswer{};
  // Copied before the erase, which destroys the element that `pick` points to.
  MessageAnswer answer = *pick;
  answers.erase(pick);
  return answer;
}

// Tells the dialog's callback, without the lock, as the platform calls it
// from inside its loop.
HRESULT Notify(Lock& lock, const TASKDIALOGCONFIG& config, HWND window,
               UINT notification, WPARAM wParam) {
  if (config.pfCallback == nullptr) return S_OK;
  // unlock() gives up one level of the recursive lock, so other threads get in only if this thread
  // holds it once. Anything read from the state before the call may have changed after it, even
  // whether the owner window still exists.
  lock.unlock();
  HRESULT hr =
      config.pfCallback(window, notification, wParam, 0, config.lpCallbackData);
  lock.lock();
  return hr;
}

// The button ID the user's way out gives.
int UsersEnd(const TASKDIALOGCONFIG& config, const MessageAnswer& answer) {
  bool cancellable = (config.dwFlags & TDF_ALLOW_DIALOG_CANCELLATION) != 0;
  switch (answer.way) {
    case MessageAnswer::Way::Button:
      // An index past the end is recorded and ends the box as cancelled, so a wrong script shows
      // up in the audit and the test still finishes.
      if (answer.button < config.cButtons && config.pButtons != nullptr) {
        return config.pButtons[answer.button].nButtonID;
      }
      AddViolation("the user clicked button " + std::to_string(answer.button) +
                   ", which the message box lacks");
      return IDCANCEL;
    case MessageAnswer::Way::Return:
      // 0 means that the caller named no default button, and the first of its own buttons then
      // takes that part.
      if (config.nDefaultButton != 0) return config.nDefaultButton;
      return config.pButtons != nullptr ? config.pButtons[0].nButtonID : IDOK;
    case MessageAnswer::Way::Escape:
      // Reached only when the key has gone through the hooks and no WM_CLOSE has ended the box;
      // otherwise RunTaskLoop() already has its button and does not ask here.
      AddViolation("Escape left the message box open");
      return IDCANCEL;
    case MessageAnswer::Way::CloseBox:
      // The box ends with IDCANCEL even where cancellation is not allowed, so the test goes on and
      // the violation tells of it.
      if (!cancellable) {
        AddViolation(
            "the user could not close a message box that "
            "cannot be cancelled");
      }
      return IDCANCEL;
    // TaskDialogIndirect() returns for this way before any window is made, so the case is here
    // only to complete the switch.
    case MessageAnswer::Way::Fail:
      break;
  }
  return IDCANCEL;
}

// Shows the dialog's window, with its owner disabled, and takes the
// thread's messages through its hooks until it ends: at once, for an answer
// not held, once the queue is empty; else when Release() lets it go or
// WM_CLOSE comes to its window (where cancellation is allowed). Gives the
// button ID it ended with.
int RunTaskLoop(Lock& lock, const TASKDIALOGCONFIG& config,
                const MessageAnswer& answer, const std::string& title) {
  State& state = GetState();
  int thread = CurrentThread();
  HWND owner = config.hwndParent;
  // Remembers whether the owner was enabled, so that one which was already disabled stays so when
  // the box ends.
  bool ownerWasEnabled = owner != nullptr && SetWindowEnabled(owner, false);
  HWND window = MakeWindow(Window::Kind::Dialog, owner, true);
  Notify(lock, config, window, TDN_DIALOG_CONSTRUCTED, 0);
  Notify(lock, config, window, TDN_CREATED, 0);
  // Lives on this stack frame while state.held points to it, so the pointer must be taken out
  // again before the function returns.
  HeldDialog held{title};
  if (answer.hold) {
    state.held.push_back(&held);
    ++state.showing;
    // Tells a test that waits for a box to show that this one is now up and can be released.
    Changed();
  }
  bool cancellable = (config.dwFlags & TDF_ALLOW_DIALOG_CANCELLATION) != 0;
  // 0 means that the box is still open. In the loop only an accepted WM_CLOSE sets it; the
  // scripted way out is worked out after the loop.
  int closedWith = 0;
  bool escapePressed = false;
  for (;;) {
    MSG message;
    if (TakeMessage(thread, nullptr, 0, 0, true, &message)) {
      // The hooks run with the lock released and get a pointer to the message, so they may rewrite
      // it or post others. The test for WM_CLOSE therefore has to come after them.
      RunMessageHooks(lock, thread, PM_REMOVE, &message);
      // The order matters: the callback is asked only about a WM_CLOSE for this window, in a box
      // that can be cancelled and is not closing yet. A result other than S_OK keeps the box open.
      if (closedWith == 0 && message.hwnd == window &&
          message.message == WM_CLOSE && cancellable &&
          Notify(lock, config, window, TDN_BUTTON_CLICKED, IDCANCEL) == S_OK) {
        closedWith = IDCANCEL;
      }
      // Goes on taking messages even after an accepted close, so the box ends only once the thread
      // has no message or due timer left.
      continue;
    }
    if (closedWith != 0) break;
    if (!answer.hold || held.released) {
      // The user's Escape comes through the queue, as a key does.
      if (answer.way != MessageAnswer::Way::Escape || escapePressed) break;
      // The key is posted once. The next pass takes it through the hooks; if one of them posts
      // WM_CLOSE and that is accepted, the box ends with IDCANCEL. If nothing closes it, the loop
      // comes back here with the flag set, breaks, and UsersEnd() records the violation.
      escapePressed = true;
      MSG key = {};
      key.hwnd = window;
      key.message = WM_KEYDOWN;
      key.wParam = VK_ESCAPE;
      // Marked with the current generation, so that the audit would count it against this case if
      // it were left in the queue.
      QueueOf(thread).posted.push_back({key, state.generation});
      Changed();
      continue;
    }
    Clock::time_point due;
    // Sleeps no longer than until the next timer is due, so that its WM_TIMER is delivered while
    // the box is held. The wait gives up the lock, and waking early does no harm, as the loop
    // checks everything again.
    if (NextTimerDue(thread, &due)) {
      StateChanged().wait_until(lock, due);
    } else {
      StateChanged().wait(lock);
    }
  }
  if (answer.hold) {
    --state.showing;
    // `held` is about to go out of scope; a pointer left in the list would have Reset() write to a
    // dead stack frame.
    state.held.erase(std::remove(state.held.begin(), state.held.end(), &held),
                     state.held.end());
    Changed();
  }
  // No WM_CLOSE ended the box, so the scripted answer does. The callback is told of the button,
  // but its result is not used and it cannot keep the box open.
  if (closedWith == 0) {
    closedWith = UsersEnd(config, answer);
    Notify(lock, config, window, TDN_BUTTON_CLICKED,
           static_cast<WPARAM>(closedWith));
  }
  Notify(lock, config, window, TDN_DESTROYED, 0);
  RemoveWindow(window);
  // The callbacks and hooks ran without the lock, so the owner may have been destroyed since; it
  // is looked up again before it is enabled.
  if (ownerWasEnabled && IsLiveWindow(owner)) SetWindowEnabled(owner, true);
  return closedWith;
}

// The backend gets this function's address from GetProcAddress(). It goes through the scripted
// fault, the check of the structure, the checks that only record violations, the owner, the
// scripted answer and then the modal loop. On a failure the output parameters are left untouched.
HRESULT TaskDialogIndirect(const TASKDIALOGCONFIG* config, int* button,
                           int* radioButton, BOOL* verificationChecked) {
  auto lock = LockState();
  HRESULT hr = TakeFault("TaskDialogIndirect");
  // Worked out before the configuration is checked, because refused calls are journalled with
  // their title too. A null configuration gives an empty one.
  std::string title =
      config != nullptr ? ToUtf8(config->pszWindowTitle) : std::string();
  auto args = [&] { return std::vector<std::string>{"\"" + title + "\""}; };
  // The size tells which layout the caller was built with; with another one the fields below would
  // be read from the wrong places.
  if (SUCCEEDED(hr) &&
      (config == nullptr || config->cbSize != sizeof(TASKDIALOGCONFIG))) {
    hr = E_INVALIDARG;
  }
  if (FAILED(hr)) {
    RecordFormatted("comctl32", "TaskDialogIndirect", args, hr);
    return hr;
  }
  // Both are needed: a context active on this very thread and a live reference on version 6. The
  // call goes on regardless, so the test sees the violation together with the box's result.
  if (ActiveContext() == 0 || !IsLoaded(kCommonControls6)) {
    AddViolation(
        "TaskDialogIndirect with no common controls 6 context "
        "active on thread " +
        std::to_string(sim::CurrentThread()));
  }
  CheckConfig(*config);
  // Recorded before the owner and the answer are looked at, so the list also holds boxes that
  // never appeared because of a dead owner or a scripted failure.
  if (GetState().recording) Task().shown.push_back(Describe(*config));
  HWND owner = config->hwndParent;
  if (owner != nullptr && !IsLiveWindow(owner)) {
    // As Wine's: the dialog box cannot be made, and its -1 comes back as
    // the button, with S_OK.
    if (button != nullptr) *button = -1;
    if (verificationChecked != nullptr) *verificationChecked = FALSE;
    RecordFormatted("comctl32", "TaskDialogIndirect", args, S_OK);
    return S_OK;
  }
  // Taken only after the owner check, so a box with a dead owner uses up no answer and the script
  // stays in step for the next box.
  MessageAnswer answer = TakeMessageAnswer(title);
  if (answer.way == MessageAnswer::Way::Fail) {
    RecordFormatted("comctl32", "TaskDialogIndirect", args, answer.result);
    return answer.result;
  }
  // The box starts as the flag says, and a scripted -1 leaves it so. With the flag set, an answer
  // of 0 gives FALSE and -1 gives TRUE.
  bool checked = (config->dwFlags & TDF_VERIFICATION_FLAG_CHECKED) != 0;
  int ended = RunTaskLoop(lock, *config, answer, title);
  if (answer.checkbox >= 0) {
    if (config->pszVerificationText == nullptr) {
      AddViolation(
          "the user set the check box of a message box that has "
          "none");
    } else {
      checked = answer.checkbox == 1;
    }
  }
  if (button != nullptr) *button = ended;
  if (radioButton != nullptr) *radioButton = 0;
  if (verificationChecked != nullptr) *verificationChecked = checked;
  RecordFormatted("comctl32", "TaskDialogIndirect", args, S_OK);
  return S_OK;
}

// What of `made` (the generation of each live context or reference) the
// case leaked: those it made, less the one a process keeps where the case
// made that (none older lives).
int LeakedOf(const std::vector<int>& made, int generation, bool oneIsKept) {
  // Counted in generation 3 with one kept: {3} gives 0, {3, 3} gives 1, and {1, 3} gives 1,
  // because the one from generation 1 is already the one the process keeps. With none kept, {3}
  // gives 1.
  int ours = 0;
  bool older = false;
  for (int madeIn : made) {
    if (madeIn == generation) {
      ++ours;
    } else {
      older = true;
    }
  }
  return oneIsKept && !older && ours > 0 ? ours - 1 : ours;
}

}  // namespace

// A process keeps one activation context of the module's and one
// reference on common controls 6 for its life, made by whichever case came
// first; any other context or reference a case made and left is leaked.
void AuditTaskDialogs(Audit* audit) {
  int generation = GetState().generation;
  std::vector<int> contexts;
  for (const auto& context : Task().contexts)
    contexts.push_back(context.second);
  // All contexts are counted together, so the allowance is one for the whole process, whichever
  // handle it has.
  audit->activationContexts += LeakedOf(contexts, generation, true);
  for (const auto& stack : Task().active) {
    for (const Activation& activation : stack.second) {
      // Activations get no allowance: one still on any thread's stack at the end of the case that
      // made it is counted.
      if (activation.generation == generation) ++audit->activeContexts;
    }
  }
  for (const auto& module : Task().loaded) {
    // Only version 6 may keep a reference. One left on version 5, as after a load with no context
    // active, counts as a leak.
    audit->loadedLibraries +=
        LeakedOf(module.second, generation, module.first == kCommonControls6);
  }
}

// Contexts, activations and loaded references stay. The backend may hold on to them for the whole
// process, and dropping them here would turn its later calls into violations.
void ResetTaskDialogs() {
  TaskState& task = Task();
  task.answers.clear();
  task.shown.clear();
  task.withholdCommonControls6 = false;
  task.withholdManifest = false;
}

}  // namespace detail

// Answers queue up in the order given, which TakeMessageAnswer() follows among those that fit a
// box equally well.
void ScriptMessageAnswer(MessageAnswer answer) {
  auto lock = detail::LockState();
  detail::Task().answers.push_back(std::move(answer));
}

std::vector<ShownMessageBox> ShownMessageBoxes() {
  auto lock = detail::LockState();
  return detail::Task().shown;
}

// Affects loads from now on. A version 6 already loaded stays loaded and still offers
// TaskDialogIndirect.
void WithholdCommonControls6(bool withhold) {
  auto lock = detail::LockState();
  detail::Task().withholdCommonControls6 = withhold;
}

// Affects contexts created from now on; those already live can still be activated.
void WithholdManifest(bool withhold) {
  auto lock = detail::LockState();
  detail::Task().withholdManifest = withhold;
}

}  // namespace sim

using sim::detail::GetState;
using sim::detail::Hex;
using sim::detail::LockState;
using sim::detail::RecordFormatted;
using sim::detail::TakeFault;
using sim::detail::Task;

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName,
                        HMODULE* phModule) {
  auto lock = LockState();
  HRESULT hr = TakeFault("GetModuleHandleExW");
  // Only what the backend needs: the module that holds an address of its
  // own, with no reference taken.
  const DWORD wanted = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  // The flags must match exactly. The address only has to be non-null: it is not looked up, and
  // any address is answered with the one module there is.
  if (SUCCEEDED(hr) &&
      (dwFlags != wanted || lpModuleName == nullptr || phModule == nullptr)) {
    hr = E_INVALIDARG;
  }
  if (SUCCEEDED(hr)) {
    *phModule = reinterpret_cast<HMODULE>(sim::detail::kOwnModule);
  } else if (phModule != nullptr) {
    *phModule = nullptr;
  }
  RecordFormatted(
      "kernel32", "GetModuleHandleExW",
      [&] { return std::vector<std::string>{Hex(dwFlags)}; }, hr);
  return SUCCEEDED(hr);
}

// Checks run from the general to the particular: the scripted fault, the structure, the module and
// resource, then the withheld manifest. A malformed request thus fails with E_INVALIDARG even
// while the manifest is withheld.
HANDLE CreateActCtxW(const ACTCTXW* pActCtx) {
  using namespace sim::detail;
  auto lock = LockState();
  HRESULT hr = TakeFault("CreateActCtxW");
  const DWORD wanted =
      ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  // Both flags must be there, as they say that the module and resource fields are filled in.
  // Further flags are accepted, unlike in GetModuleHandleExW().
  if (SUCCEEDED(hr) &&
      (pActCtx == nullptr || pActCtx->cbSize != sizeof(ACTCTXW) ||
       (pActCtx->dwFlags & wanted) != wanted)) {
    hr = E_INVALIDARG;
  }
  if (SUCCEEDED(hr) &&
      (Handle(pActCtx->hModule) != kOwnModule ||
       pActCtx->lpResourceName != MAKEINTRESOURCEW(kManifestResource))) {
    hr = HRESULT_FROM_WIN32(ERROR_SXS_KEY_NOT_FOUND);
  }
  if (SUCCEEDED(hr) && Task().withholdManifest) {
    hr = HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  // Failure is INVALID_HANDLE_VALUE here, not null, so a caller that tests for null would take a
  // failure for a context.
  HANDLE context = INVALID_HANDLE_VALUE;
  if (SUCCEEDED(hr)) {
    uintptr_t made = Task().nextContext;
    Task().nextContext += 4;
    // Marked with the generation that made it, which lets the audit tell the one context a process
    // keeps from those a later case leaks.
    Task().contexts[made] = GetState().generation;
    context = reinterpret_cast<HANDLE>(made);
  }
  RecordFormatted(
      "kernel32", "CreateActCtxW",
      [&] {
        // The journal is written for refused calls too, so a null structure must be allowed for in
        // each argument.
        return std::vector<std::string>{
            pActCtx != nullptr ? Hex(pActCtx->dwFlags) : "null",
            pActCtx != nullptr ? ModuleName(Handle(pActCtx->hModule)) : "null",
            pActCtx != nullptr ? Hex(Handle(pActCtx->lpResourceName)) : "null"};
      },
      hr);
  return context;
}

BOOL ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie) {
  using namespace sim::detail;
  auto lock = LockState();
  HRESULT hr = TakeFault("ActivateActCtx");
  // The context must still be live. A released handle fails here, since ReleaseActCtx() removed it
  // from the map.
  if (SUCCEEDED(hr) &&
      (lpCookie == nullptr || Task().contexts.count(Handle(hActCtx)) == 0)) {
    hr = E_INVALIDARG;
  }
  if (SUCCEEDED(hr)) {
    // Each activation gets a new cookie, 0x100 and then 0x101 and so on over all threads, so a
    // cookie from one thread does not match the stack of another.
    ULONG_PTR cookie = Task().nextCookie++;
    Task().active[sim::CurrentThread()].push_back(
        {cookie, Handle(hActCtx), GetState().generation});
    *lpCookie = cookie;
  }
  RecordFormatted(
      "kernel32", "ActivateActCtx",
      [&] { return std::vector<std::string>{Hex(Handle(hActCtx))}; }, hr);
  return SUCCEEDED(hr);
}

BOOL DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie) {
  using namespace sim::detail;
  auto lock = LockState();
  HRESULT hr = TakeFault("DeactivateActCtx");
  // A scripted fault leaves the activation on the stack, so the audit goes on counting it until it
  // is really undone.
  if (SUCCEEDED(hr)) {
    auto& stack = Task().active[sim::CurrentThread()];
    // Only the innermost activation of the calling thread can be undone. After cookies 0x100 and
    // 0x101, undoing 0x100 first is a violation and leaves both active; 0x101 and then 0x100
    // works.
    if (dwFlags != 0 || stack.empty() || stack.back().cookie != ulCookie) {
      // Windows raises an exception for a cookie out of order.
      AddViolation("DeactivateActCtx of cookie " + Hex(ulCookie) +
                   ", which is not the innermost of thread " +
                   std::to_string(sim::CurrentThread()));
      hr = E_INVALIDARG;
    } else {
      stack.pop_back();
    }
  }
  RecordFormatted(
      "kernel32", "DeactivateActCtx",
      [&] {
        return std::vector<std::string>{Hex(dwFlags), Hex(ulCookie)};
      },
      hr);
  return SUCCEEDED(hr);
}

void ReleaseActCtx(HANDLE hActCtx) {
  using namespace sim::detail;
  auto lock = LockState();
  TakeFault("ReleaseActCtx");  // counted, and its action run; no fault
  // A context has a single reference, so one release ends it and a second is a violation.
  // Activations are separate entries and are not undone by this.
  if (Task().contexts.erase(Handle(hActCtx)) == 0) {
    AddViolation("ReleaseActCtx of " + Hex(Handle(hActCtx)) +
                 ", which is no live activation context");
  }
  RecordFormatted(
      "kernel32", "ReleaseActCtx",
      [&] { return std::vector<std::string>{Hex(Handle(hActCtx))}; }, S_OK);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  using namespace sim::detail;
  auto lock = LockState();
  HRESULT hr = TakeFault("LoadLibraryW");
  std::string name = ToUtf8(lpLibFileName);
  // The name must match exactly, in lower case and with no path. A null name becomes empty and
  // fails in the same way.
  if (SUCCEEDED(hr) && name != "comctl32.dll") {
    hr = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }
  HMODULE module = nullptr;
  if (SUCCEEDED(hr)) {
    // Version 6 only where a context of the module's manifest is active.
    uintptr_t loaded = ActiveContext() != 0 && !Task().withholdCommonControls6
                           ? kCommonControls6
                           : kCommonControls5;
    // Every load adds a reference, even when the library is loaded already, so two loads need two
    // FreeLibrary() calls. The version is chosen anew each time, so one thread can hold references
    // on both.
    Task().loaded[loaded].push_back(GetState().generation);
    module = reinterpret_cast<HMODULE>(loaded);
  }
  RecordFormatted(
      "kernel32", "LoadLibraryW",
      [&] { return std::vector<std::string>{Quote(lpLibFileName)}; }, hr);
  return module;
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  using namespace sim::detail;
  auto lock = LockState();
  HRESULT hr = TakeFault("GetProcAddress");
  std::string name = lpProcName != nullptr ? lpProcName : "";
  // Using a module after its last reference has gone is recorded as a violation, not just refused.
  if (SUCCEEDED(hr) && !IsLoaded(Handle(hModule))) {
    AddViolation("GetProcAddress on " + ModuleName(Handle(hModule)) +
                 ", which is not loaded");
    hr = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }
  FARPROC found = nullptr;
  if (SUCCEEDED(hr)) {
    // Version 6 offers this one name. Version 5 and any other name fail with ERROR_PROC_NOT_FOUND
    // and record no violation, since a caller may well ask in order to find out.
    if (Handle(hModule) == kCommonControls6 && name == "TaskDialogIndirect") {
      found = reinterpret_cast<FARPROC>(
          reinterpret_cast<void*>(&sim::detail::TaskDialogIndirect));
    } else {
      hr = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
  }
  RecordFormatted(
      "kernel32", "GetProcAddress",
      [&] {
        return std::vector<std::string>{ModuleName(Handle(hModule)),
                                        "\"" + name + "\""};
      },
      hr);
  return found;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  using namespace sim::detail;
  auto lock = LockState();
  HRESULT hr = TakeFault("FreeLibrary");
  if (SUCCEEDED(hr)) {
    auto found = Task().loaded.find(Handle(hLibModule));
    if (found == Task().loaded.end() || found->second.empty()) {
      AddViolation("FreeLibrary of " + ModuleName(Handle(hLibModule)) +
                   ", which is not loaded");
      hr = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    } else {
      // Drops the newest reference. With references from generations 1 and 3, one call leaves that
      // of generation 1, so a case that frees what it loaded leaves the kept reference in place.
      found->second.pop_back();
    }
  }
  RecordFormatted(
      "kernel32", "FreeLibrary",
      [&] { return std::vector<std::string>{ModuleName(Handle(hLibModule))}; },
      hr);
  return SUCCEEDED(hr);
}

// The simulated windows are all top-level, so no window is the child of another and the answer is
// FALSE for any pair. The journal shows it as S_FALSE, which tells it apart from a failure.
BOOL IsChild(HWND hWndParent, HWND hWnd) {
  auto lock = LockState();
  TakeFault("IsChild");  // counted, and its action run; no fault
  RecordFormatted(
      "user", "IsChild",
      [&] {
        return std::vector<std::string>{
            Hex(reinterpret_cast<uintptr_t>(hWndParent)),
            Hex(reinterpret_cast<uintptr_t>(hWnd))};
      },
      S_FALSE);
  return FALSE;
}
