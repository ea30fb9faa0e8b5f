// Message boxes on Windows: the task dialog of the common controls,
// version 6.
//
// The task dialog exists only in version 6 of the common controls, which a
// process gets only under an activation context that asks for it. Host
// programs (node.exe, Electron, others) may carry no manifest that does, so
// the module brings its own: a manifest in its resources (ID 2), made into
// an activation context that is active on the dialog's thread around loading
// the common controls and showing the dialog.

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

// The texts of one message box in UTF-16, every block from PKRi_Malloc.
struct WideMessage {
  WCHAR* title;
  WCHAR* message;
  WCHAR* detail;
  WCHAR* checkboxLabel;
  WCHAR** labels;  // buttonCount entries, each null until made
  uint32_t buttonCount;
};

void FreeIfPresent(WCHAR* text) {
  if (text != nullptr) PKRi_Free(text);
}

void FreeMessage(WideMessage* texts) {
  FreeIfPresent(texts->title);
  FreeIfPresent(texts->message);
  FreeIfPresent(texts->detail);
  FreeIfPresent(texts->checkboxLabel);
  if (texts->labels != nullptr) {
    for (uint32_t i = 0; i < texts->buttonCount; ++i) {
      FreeIfPresent(texts->labels[i]);
    }
    PKRi_Free(texts->labels);
  }
}

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// A text that may be absent; absent and empty both stay null.
DialogResult CopyOptional(const char* text, WCHAR** outCopy) {
  *outCopy = nullptr;
  if (!IsPresent(text)) return Chosen;
  return PKRi_Utf8ToWide(text, outCopy);
}

// A label as it is shown: every '&' doubled, so that the button shows it
// and takes no access key from it.
DialogResult CopyLabel(const char* text, WCHAR** outCopy) {
  WCHAR* copy = nullptr;
  if (PKRi_Utf8ToWide(text, &copy) != Chosen) return Failed;
  size_t length = 0;
  size_t ampersands = 0;
  for (; copy[length] != 0; ++length) {
    if (copy[length] == u'&') ++ampersands;
  }
  if (ampersands == 0) {
    *outCopy = copy;
    return Chosen;
  }
  WCHAR* shown = static_cast<WCHAR*>(
      PKRi_Malloc((length + ampersands + 1) * sizeof(WCHAR)));
  if (shown == nullptr) {
    PKRi_Free(copy);
    return Failed;
  }
  size_t at = 0;
  for (size_t i = 0; i <= length; ++i) {
    shown[at++] = copy[i];
    if (copy[i] == u'&') shown[at++] = u'&';
  }
  PKRi_Free(copy);
  *outCopy = shown;
  return Chosen;
}

DialogResult CopyMessage(const MessageBoxOptions* options, WideMessage* texts) {
  if (CopyOptional(options->title, &texts->title) != Chosen) return Failed;
  if (PKRi_Utf8ToWide(options->message, &texts->message) != Chosen) {
    return Failed;
  }
  if (CopyOptional(options->detail, &texts->detail) != Chosen) return Failed;
  if (IsPresent(options->checkboxLabel) &&
      CopyLabel(options->checkboxLabel, &texts->checkboxLabel) != Chosen) {
    return Failed;
  }
  texts->labels =
      static_cast<WCHAR**>(PKRi_Malloc(options->buttonCount * sizeof(WCHAR*)));
  if (texts->labels == nullptr) return Failed;
  texts->buttonCount = options->buttonCount;
  for (uint32_t i = 0; i < options->buttonCount; ++i)
    texts->labels[i] = nullptr;
  for (uint32_t i = 0; i < options->buttonCount; ++i) {
    if (CopyLabel(options->buttons[i], &texts->labels[i]) != Chosen) {
      return Failed;
    }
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
  TASKDIALOG_BUTTON* buttons = static_cast<TASKDIALOG_BUTTON*>(
      PKRi_Malloc(texts.buttonCount * sizeof(TASKDIALOG_BUTTON)));
  if (buttons == nullptr) return Failed;
  for (uint32_t i = 0; i < texts.buttonCount; ++i) {
    buttons[i].nButtonID = kFirstButtonId + static_cast<int>(i);
    buttons[i].pszButtonText = texts.labels[i];
  }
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
  config.pButtons = buttons;
  config.nDefaultButton = kFirstButtonId + static_cast<int>(options->defaultId);
  config.pszVerificationText = texts.checkboxLabel;

  TaskDialogOutcome outcome = {S_OK, 0, FALSE, false};
  DialogResult result = PKRi_ShowTaskDialog(show, &config, &outcome);
  if (result == Chosen) result = TakeAnswer(outcome, options, outResult);
  PKRi_Free(buttons);
  return result;
}

// Loads the common controls under the active context, finds the task
// dialog there and shows it; the library is unloaded again after.
DialogResult LoadAndShow(const MessageBoxOptions* options,
                         const WideMessage& texts,
                         MessageBoxResult* outResult) {
  HMODULE controls = LoadLibraryW(PKRI_WIDE("comctl32.dll"));
  if (controls == nullptr) {
    PKRi_SetError(msg::kLoadCommonControlsFailed);
    return Failed;
  }
  DialogResult result = Failed;
  PKRi_TaskDialogFunction show = reinterpret_cast<PKRi_TaskDialogFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
  if (show == nullptr) {
    // Not version 6: the manifest was not honoured.
    PKRi_SetError(msg::kNoTaskDialog);
  } else {
    result = ShowLoaded(show, options, texts, outResult);
  }
  if (!FreeLibrary(controls)) PKRi_SetError(msg::kFreeCommonControlsFailed);
  return result;
}

// Runs the rest of the call under the module's activation context.
DialogResult ShowUnderOwnContext(const MessageBoxOptions* options,
                                 const WideMessage& texts,
                                 MessageBoxResult* outResult) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&PKR_ShowMessageBox),
                          &self)) {
    PKRi_SetError(msg::kFindOwnModuleFailed);
    return Failed;
  }
  ACTCTXW request = {};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.hModule = self;
  request.lpResourceName = MAKEINTRESOURCEW(kManifestResource);
  HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    PKRi_SetError(msg::kCreateActivationContextFailed);
    return Failed;
  }
  DialogResult result = Failed;
  ULONG_PTR cookie = 0;
  if (!ActivateActCtx(context, &cookie)) {
    PKRi_SetError(msg::kActivateContextFailed);
  } else {
    result = LoadAndShow(options, texts, outResult);
    if (!DeactivateActCtx(0, cookie)) {
      // The answer stands; the thread keeps a context it cannot drop.
      PKRi_SetError(msg::kDeactivateContextFailed);
    }
  }
  ReleaseActCtx(context);
  return result;
}

}  // namespace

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
