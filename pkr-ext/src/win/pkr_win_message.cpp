// Message boxes on Windows: the task dialog of the common controls,
// version 6.
//
// The task dialog exists only in version 6 of the common controls, which a
// process gets only under an activation context that asks for it. Host
// programs (node.exe, Electron, others) may carry no manifest that does, so
// the module brings its own: a manifest in its resources (ID 2), made into
// an activation context that is active on the dialog's thread around the
// dialog, and around loading the common controls the first time.

#include <atomic>
#include <mutex>

#include "pkr.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

// The resource ID of the module's manifest
// (ISOLATIONAWARE_MANIFEST_RESOURCE_ID).
const UINT kManifestResource = 2;

// Button i is given the ID kFirstButtonId + i: clear of the IDs the task
// dialog gives its own buttons (IDOK to IDCLOSE, below 10).
const int kFirstButtonId = 100;

// The texts and buttons of one message box in UTF-16, all in one block of
// PKRi_Malloc's: the buttons first, then the texts.
struct WideMessage {
  const WCHAR* title;  // absent texts are null
  const WCHAR* message;
  const WCHAR* detail;
  const WCHAR* checkboxLabel;
  TASKDIALOG_BUTTON* buttons;  // buttonCount entries, IDs and labels set
  uint32_t buttonCount;
  void* block;  // null until made
};

void FreeMessage(WideMessage* texts) {
  if (texts->block != nullptr) PKRi_Free(texts->block);
}

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// The UTF-16 units of a text with its terminator; for a label, one more for
// each '&', which is shown doubled.
size_t WideUnits(const char* text, bool label) {
  int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  PKRI_CHECK(units);
  size_t total = static_cast<size_t>(units);
  if (label) {
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c == '&') ++total;
    }
  }
  return total;
}

// Writes a text at *at, where `room` units are left, and moves *at past
// it. A label has every '&' doubled, so that the button shows it and takes
// no access key from it.
const WCHAR* PutText(const char* text, bool label, WCHAR** at, size_t* room) {
  WCHAR* start = *at;
  int written =
      MultiByteToWideChar(CP_UTF8, 0, text, -1, start, static_cast<int>(*room));
  PKRI_CHECK(written > 0);
  size_t length = static_cast<size_t>(written);
  if (label) {
    size_t ampersands = 0;
    for (size_t i = 0; i < length; ++i) {
      if (start[i] == u'&') ++ampersands;
    }
    PKRI_CHECK(length + ampersands <= *room);
    // From the end, so that nothing is written over before it is read.
    size_t to = length + ampersands;
    for (size_t from = length; from-- > 0;) {
      start[--to] = start[from];
      if (start[from] == u'&') start[--to] = u'&';
    }
    length += ampersands;
  }
  *at = start + length;
  *room -= length;
  return start;
}

DialogResult CopyMessage(const MessageBoxOptions* options, WideMessage* texts) {
  const bool hasTitle = IsPresent(options->title);
  const bool hasDetail = IsPresent(options->detail);
  const bool hasCheckbox = IsPresent(options->checkboxLabel);
  size_t units = WideUnits(options->message, false);
  if (hasTitle) units += WideUnits(options->title, false);
  if (hasDetail) units += WideUnits(options->detail, false);
  if (hasCheckbox) units += WideUnits(options->checkboxLabel, true);
  for (uint32_t i = 0; i < options->buttonCount; ++i) {
    units += WideUnits(options->buttons[i], true);
  }
  size_t buttonBytes = options->buttonCount * sizeof(TASKDIALOG_BUTTON);
  texts->block = PKRi_Malloc(buttonBytes + units * sizeof(WCHAR));
  if (texts->block == nullptr) return Failed;
  texts->buttons = static_cast<TASKDIALOG_BUTTON*>(texts->block);
  texts->buttonCount = options->buttonCount;
  WCHAR* at = reinterpret_cast<WCHAR*>(texts->buttons + options->buttonCount);
  size_t room = units;
  texts->message = PutText(options->message, false, &at, &room);
  texts->title =
      hasTitle ? PutText(options->title, false, &at, &room) : nullptr;
  texts->detail =
      hasDetail ? PutText(options->detail, false, &at, &room) : nullptr;
  texts->checkboxLabel =
      hasCheckbox ? PutText(options->checkboxLabel, true, &at, &room) : nullptr;
  for (uint32_t i = 0; i < options->buttonCount; ++i) {
    texts->buttons[i].nButtonID = kFirstButtonId + static_cast<int>(i);
    texts->buttons[i].pszButtonText =
        PutText(options->buttons[i], true, &at, &room);
  }
  return Chosen;
}

// The type's icon where the task dialog has one. It has none for a
// question (the question-mark icon is not a task dialog icon).
PCWSTR IconOf(uint32_t type) {
  switch (type) {
    case PKR_MESSAGE_INFO:
      return TD_INFORMATION_ICON;
    case PKR_MESSAGE_WARNING:
      return TD_WARNING_ICON;
    case PKR_MESSAGE_ERROR:
      return TD_ERROR_ICON;
    default:
      return nullptr;
  }
}

HWND OwnerWindow(const WindowHandle& parentWindow) {
  return parentWindow.kind == 1 ? static_cast<HWND>(parentWindow.handle)
                                : nullptr;
}

// What the dialog's end means: a button of ours, or IDCANCEL (Escape, the
// close box, or the closer's WM_CLOSE).
DialogResult TakeAnswer(const TaskDialogOutcome& outcome,
                        const MessageBoxOptions* options,
                        MessageBoxResult* outResult) {
  if (FAILED(outcome.result)) {
    PKRi_SetError(msg::kTaskDialogFailed);
    return Failed;
  }
  uint32_t response = 0;
  if (outcome.button == IDCANCEL) {
    if (outcome.closedByCloser) return Cancelled;
    response = options->cancelId;
  } else if (outcome.button >= kFirstButtonId &&
             outcome.button <
                 kFirstButtonId + static_cast<int>(options->buttonCount)) {
    response = static_cast<uint32_t>(outcome.button - kFirstButtonId);
  } else {
    PKRi_SetError(msg::kTaskDialogAnswerUnknown);
    return Failed;
  }
  outResult->response = response;
  outResult->checkboxChecked =
      IsPresent(options->checkboxLabel)
          ? (outcome.verificationChecked != FALSE ? 1u : 0u)
          : options->checkboxChecked;
  return Chosen;
}

// Shows the dialog of `texts` through the task dialog of common controls
// 6, which the caller has made active on this thread.
DialogResult ShowLoaded(PKRi_TaskDialogFunction show,
                        const MessageBoxOptions* options,
                        const WideMessage& texts, MessageBoxResult* outResult) {
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof(config);
  config.hwndParent = OwnerWindow(options->parentWindow);
  // Escape and the close box end it (with IDCANCEL) whichever buttons it
  // has; no command links, so the buttons stay in one row in their order.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  if (config.hwndParent != nullptr) {
    config.dwFlags |= TDF_POSITION_RELATIVE_TO_WINDOW;
  }
  if (texts.checkboxLabel != nullptr && options->checkboxChecked) {
    config.dwFlags |= TDF_VERIFICATION_FLAG_CHECKED;
  }
  config.pszWindowTitle = texts.title;
  config.pszMainIcon = IconOf(options->type);
  config.pszMainInstruction = texts.message;
  config.pszContent = texts.detail;
  config.cButtons = texts.buttonCount;
  config.pButtons = texts.buttons;
  config.nDefaultButton = kFirstButtonId + static_cast<int>(options->defaultId);
  config.pszVerificationText = texts.checkboxLabel;

  TaskDialogOutcome outcome = {S_OK, 0, FALSE, false};
  DialogResult result = PKRi_ShowTaskDialog(show, &config, &outcome);
  if (result == Chosen) result = TakeAnswer(outcome, options, outResult);
  return result;
}

// Common controls 6 for the whole process: the activation context of the
// module's manifest, and the task dialog of the library loaded under it.
// Each is made on first use and kept for the life of the process (the
// module is never unloaded), so that only the first message box pays for
// loading the library. A failure keeps nothing: the next call tries again.
struct CommonControls {
  std::mutex lock;  // held while either is made
  std::atomic<HANDLE> context{INVALID_HANDLE_VALUE};
  HMODULE library = nullptr;
  std::atomic<PKRi_TaskDialogFunction> show{nullptr};
};

CommonControls& Kept() {
  static CommonControls* kept = new CommonControls();  // never destroyed
  return *kept;
}

HANDLE MakeOwnContext() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&PKR_ShowMessageBox),
                          &self)) {
    PKRi_SetError(msg::kFindOwnModuleFailed);
    return INVALID_HANDLE_VALUE;
  }
  ACTCTXW request = {};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.hModule = self;
  request.lpResourceName = MAKEINTRESOURCEW(kManifestResource);
  HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    PKRi_SetError(msg::kCreateActivationContextFailed);
  }
  return context;
}

// The module's activation context; INVALID_HANDLE_VALUE, with its message,
// when it cannot be made.
HANDLE OwnContext() {
  CommonControls& kept = Kept();
  HANDLE context = kept.context.load(std::memory_order_acquire);
  if (context != INVALID_HANDLE_VALUE) return context;
  std::lock_guard<std::mutex> guard(kept.lock);
  context = kept.context.load(std::memory_order_relaxed);
  if (context == INVALID_HANDLE_VALUE) {
    context = MakeOwnContext();
    kept.context.store(context, std::memory_order_release);
  }
  return context;
}

// The task dialog of the common controls loaded under the module's
// context, which the caller has made active; null, with its message, when
// the library cannot be loaded or is not version 6.
PKRi_TaskDialogFunction LoadedTaskDialog() {
  CommonControls& kept = Kept();
  PKRi_TaskDialogFunction show = kept.show.load(std::memory_order_acquire);
  if (show != nullptr) return show;
  std::lock_guard<std::mutex> guard(kept.lock);
  show = kept.show.load(std::memory_order_relaxed);
  if (show != nullptr) return show;
  HMODULE controls = LoadLibraryW(PKRI_WIDE("comctl32.dll"));
  if (controls == nullptr) {
    PKRi_SetError(msg::kLoadCommonControlsFailed);
    return nullptr;
  }
  show = reinterpret_cast<PKRi_TaskDialogFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
  if (show == nullptr) {
    // Not version 6: the manifest was not honoured.
    PKRi_SetError(msg::kNoTaskDialog);
    if (!FreeLibrary(controls)) PKRi_SetError(msg::kFreeCommonControlsFailed);
    return nullptr;
  }
  kept.library = controls;
  kept.show.store(show, std::memory_order_release);
  return show;
}

// Runs the rest of the call under the module's activation context.
DialogResult ShowUnderOwnContext(const MessageBoxOptions* options,
                                 const WideMessage& texts,
                                 MessageBoxResult* outResult) {
  HANDLE context = OwnContext();
  if (context == INVALID_HANDLE_VALUE) return Failed;
  ULONG_PTR cookie = 0;
  if (!ActivateActCtx(context, &cookie)) {
    PKRi_SetError(msg::kActivateContextFailed);
    return Failed;
  }
  DialogResult result = Failed;
  PKRi_TaskDialogFunction show = LoadedTaskDialog();
  if (show != nullptr) result = ShowLoaded(show, options, texts, outResult);
  if (!DeactivateActCtx(0, cookie)) {
    // The answer stands; the thread keeps a context it cannot drop.
    PKRi_SetError(msg::kDeactivateContextFailed);
  }
  return result;
}

}  // namespace

DialogResult PKRi_ForgetCommonControls() {
  CommonControls& kept = Kept();
  std::lock_guard<std::mutex> guard(kept.lock);
  DialogResult result = Chosen;
  if (kept.show.load(std::memory_order_relaxed) != nullptr) {
    if (!FreeLibrary(kept.library)) {
      PKRi_SetError(msg::kFreeCommonControlsFailed);
      result = Failed;
    }
    kept.library = nullptr;
    kept.show.store(nullptr, std::memory_order_relaxed);
  }
  HANDLE context = kept.context.load(std::memory_order_relaxed);
  if (context != INVALID_HANDLE_VALUE) {
    ReleaseActCtx(context);
    kept.context.store(INVALID_HANDLE_VALUE, std::memory_order_relaxed);
  }
  return result;
}

DialogResult PKR_ShowMessageBox(MessageBoxResult* outResult,
                                const MessageBoxOptions* options) {
  PKRI_CHECK(outResult && options && options->message);
  PKRI_CHECK(options->buttons && options->buttonCount >= 1 &&
             options->buttonCount <= PKR_MESSAGE_MAX_BUTTONS);
  PKRI_CHECK(options->defaultId < options->buttonCount &&
             options->cancelId < options->buttonCount);
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideMessage texts = {};
  DialogResult result = CopyMessage(options, &texts);
  if (result == Chosen) {
    result = ShowUnderOwnContext(options, texts, outResult);
  }
  FreeMessage(&texts);
  return result;
}
