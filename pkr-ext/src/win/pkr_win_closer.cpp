// Ending a dialog from another thread on Windows: closers, and a dialog
// shown under a closer.
//
// A modal dialog can be ended only on its own thread or through its own
// window, and no other window may ever be touched (a handle can be reused
// once the dialog is gone). The thread inside Show runs the dialog's modal
// message loop, so the dialog thread installs a message hook of its own
// before Show and names itself in the closer; PKR_CloseDialog posts that
// thread a private message, and the hook, on the dialog's thread, asks the
// dialog itself to close as if the user had cancelled it.

#include <atomic>
#include <mutex>
#include <new>

#include "pkr.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

struct DialogCloserHandle {
  explicit DialogCloserHandle(WPARAM closerNumber) : number(closerNumber) {}

  std::mutex lock;
  // Names this closer in its close messages: unique for the life of the
  // process, unlike the closer's address, which a later closer may reuse.
  const WPARAM number;
  // Under `lock`: closed for good; the thread showing a dialog under this
  // closer (0: none); whether that thread has been sent the close message.
  bool closed = false;
  DWORD thread = 0;
  bool told = false;
};

namespace {

const HRESULT kUserCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// Thread messages only, as PeekMessage takes it.
const HWND kThreadMessages = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// While the dialog cannot be closed yet (it has no window, a prompt of its
// own is up, or it refused), the hook tries again this often.
const UINT kCloseRetryMs = 20;

std::atomic<WPARAM> g_nextCloserNumber{1};

thread_local DialogCloser t_closer = nullptr;

// The dialog that the calling thread shows under a closer, as its message
// hook sees it: a file dialog (dialog and window), or a task dialog (both
// null), whose window its callback names while it exists.
struct ClosableDialog {
  IFileDialog* dialog;
  IOleWindow* window;
  DWORD thread;
  WPARAM closerNumber;
  bool closeRequested;     // this dialog's close message has arrived
  bool closeMessageTaken;  // ... and was taken off the queue
  bool closeDone;          // the dialog accepted Close
  UINT_PTR retryTimer;     // 0: none running
  HWND taskWindow;         // a task dialog's, while it exists
};

thread_local ClosableDialog* t_shown = nullptr;

void StopRetryTimer(ClosableDialog* shown) {
  if (shown->retryTimer == 0) return;
  if (!KillTimer(nullptr, shown->retryTimer)) {
    PKRi_SetError(msg::kStopCloseTimerFailed);
  }
  shown->retryTimer = 0;
}

// A window of the dialog's thread belongs to the dialog when its chain of
// owners leads to the dialog's window.
bool IsOwnedBy(HWND window, HWND dialogWindow) {
  for (HWND owner = GetWindow(window, GW_OWNER); owner != nullptr;
       owner = GetWindow(owner, GW_OWNER)) {
    if (owner == dialogWindow) return true;
  }
  return false;
}

// What a prompt of the dialog is posted at each try, in order. The save
// dialog's overwrite question is a Yes/No box on Windows, deaf to WM_CLOSE:
// it is answered No, so that nothing is replaced, as a dialog box's No
// button answers (WM_COMMAND) and as a task dialog's does
// (TDM_CLICK_BUTTON). A notice with OK only has no No and goes on WM_CLOSE,
// as on its close button. Whichever ends the prompt, what is still queued
// for its window goes with it.
struct PromptMessage {
  UINT message;
  WPARAM wParam;
  const char* failure;
};
const PromptMessage kPromptMessages[] = {
    {WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), msg::kAnswerPromptFailed},
    {TDM_CLICK_BUTTON, IDNO, msg::kAnswerTaskDialogFailed},
    {WM_CLOSE, 0, msg::kCloseModalWindowFailed},
};

// Whether the message is one that the close posts to a prompt.
bool IsPromptMessage(const MSG* message) {
  if (message->hwnd == nullptr) return false;
  for (const PromptMessage& prompt : kPromptMessages) {
    if (message->message == prompt.message) return true;
  }
  return false;
}

struct ModalSearch {
  HWND dialogWindow;
  const char* failure;  // the last post that failed; null: none
};

// Answers a window of the dialog that takes the user's input (its prompt).
BOOL CALLBACK AnswerModalWindow(HWND window, LPARAM context) {
  ModalSearch* search = reinterpret_cast<ModalSearch*>(context);
  if (!IsWindowVisible(window) || !IsWindowEnabled(window) ||
      !IsOwnedBy(window, search->dialogWindow)) {
    return TRUE;
  }
  for (const PromptMessage& prompt : kPromptMessages) {
    if (!PostMessageW(window, prompt.message, prompt.wParam, 0)) {
      search->failure = prompt.failure;
    }
  }
  return TRUE;
}

// Asks the dialog to close once it has a window; until then, or when it
// refuses, tries again on the retry timer. The timer's message comes to the
// modal loop like any other, so this is never a busy loop. A dialog that is
// disabled has a modal window of its own up (the save dialog's overwrite
// prompt), and ignores Close meanwhile: that window is answered first, and
// the dialog closed on a later try, once it takes input again.
void TryClose(ClosableDialog* shown) {
  if (shown->dialog == nullptr) {
    // A task dialog with cancellation allowed takes WM_CLOSE as its close
    // box: it ends with IDCANCEL.
    if (shown->taskWindow != nullptr) {
      if (PostMessageW(shown->taskWindow, WM_CLOSE, 0, 0)) {
        shown->closeDone = true;
        StopRetryTimer(shown);
        return;
      }
      PKRi_SetError(msg::kCloseTaskDialogFailed);
    }
    if (shown->retryTimer == 0) {
      shown->retryTimer = SetTimer(nullptr, 0, kCloseRetryMs, nullptr);
      if (shown->retryTimer == 0) PKRi_SetError(msg::kStartCloseTimerFailed);
    }
    return;
  }
  HWND window = nullptr;
  HRESULT hr = shown->window->GetWindow(&window);
  if (FAILED(hr)) PKRi_SetError(msg::kGetWindowFailed);
  if (SUCCEEDED(hr) && window != nullptr) {
    if (!IsWindowEnabled(window)) {
      ModalSearch search = {window, nullptr};
      EnumThreadWindows(shown->thread, AnswerModalWindow,
                        reinterpret_cast<LPARAM>(&search));
      if (search.failure != nullptr) PKRi_SetError(search.failure);
    } else if (SUCCEEDED(shown->dialog->Close(kUserCancelled))) {
      shown->closeDone = true;
      StopRetryTimer(shown);
      return;
    } else {
      PKRi_SetError(msg::kCloseFailed);
    }
  }
  if (shown->retryTimer == 0) {
    shown->retryTimer = SetTimer(nullptr, 0, kCloseRetryMs, nullptr);
    if (shown->retryTimer == 0) PKRi_SetError(msg::kStartCloseTimerFailed);
  }
}

// Whether the message is the Escape key, pressed in a task dialog (its focus
// is on one of its controls, or on the dialog itself).
bool IsEscapeToTaskDialog(const ClosableDialog* shown, const MSG* message) {
  if (shown->dialog != nullptr || shown->taskWindow == nullptr) return false;
  if (message->message != WM_KEYDOWN || message->wParam != VK_ESCAPE) {
    return false;
  }
  return message->hwnd == shown->taskWindow ||
         (message->hwnd != nullptr &&
          IsChild(shown->taskWindow, message->hwnd));
}

// Sees every message that a loop on this thread takes, the dialog's modal
// loop and any loop nested in it (a prompt's) included. A close message for
// another closer is stale (its dialog has gone) and is dropped unread.
LRESULT CALLBACK CloseHookProc(int code, WPARAM removal, LPARAM lParam) {
  ClosableDialog* shown = t_shown;
  if (code == HC_ACTION && shown != nullptr) {
    MSG* message = reinterpret_cast<MSG*>(lParam);
    bool ours = false;  // this dialog's close message or retry tick
    if (message->hwnd == nullptr && message->message == PKRI_CLOSE_MESSAGE) {
      if (message->wParam == shown->closerNumber) {
        shown->closeRequested = true;
        if (removal == PM_REMOVE) shown->closeMessageTaken = true;
        ours = true;
      }
      // Nobody else's to read.
      if (removal == PM_REMOVE) message->message = WM_NULL;
    } else if (message->hwnd == nullptr && message->message == WM_TIMER &&
               shown->retryTimer != 0 && message->wParam == shown->retryTimer) {
      ours = true;
    } else if (removal == PM_REMOVE && IsEscapeToTaskDialog(shown, message)) {
      // Escape ends a task dialog as its close box does, which Wine's does
      // not do by itself when the dialog has no Cancel button of its own.
      // The key is taken here, so that the dialog sees it once either way.
      message->message = WM_NULL;
      if (!PostMessageW(shown->taskWindow, WM_CLOSE, 0, 0)) {
        PKRi_SetError(msg::kCloseTaskDialogFailed);
      }
    }
    // Without a retry timer (it could not start), any message but those
    // posted to a prompt is a chance to try again.
    bool anyMessage = shown->retryTimer == 0 && !IsPromptMessage(message);
    if (shown->closeRequested && !shown->closeDone && (ours || anyMessage)) {
      TryClose(shown);
    }
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}

// Names the calling thread in the closer; false when it is closed already.
bool RegisterDialogThread(DialogCloser closer, DWORD thread) {
  std::lock_guard<std::mutex> guard(closer->lock);
  if (closer->closed) return false;
  closer->thread = thread;
  closer->told = false;
  return true;
}

// Returns whether the thread was sent the close message meanwhile.
bool UnregisterDialogThread(DialogCloser closer) {
  std::lock_guard<std::mutex> guard(closer->lock);
  closer->thread = 0;
  return closer->told;
}

}  // namespace

DialogResult PKR_NewCloser(DialogCloser* outCloser) {
  void* block = PKRi_Malloc(sizeof(DialogCloserHandle));
  if (block == nullptr) return Failed;
  *outCloser = new (block) DialogCloserHandle(g_nextCloserNumber++);
  return Chosen;
}

void PKR_UseCloser(DialogCloser closer) { t_closer = closer; }

DialogResult PKR_CloseDialog(DialogCloser closer) {
  PKRI_CHECK(closer);
  std::lock_guard<std::mutex> guard(closer->lock);
  closer->closed = true;
  if (closer->thread == 0 || closer->told) return Chosen;
  if (!PostThreadMessageW(closer->thread, PKRI_CLOSE_MESSAGE, closer->number,
                          0)) {
    PKRi_SetError(msg::kPostCloseFailed);
    return Failed;
  }
  closer->told = true;
  return Chosen;
}

void PKR_FreeCloser(DialogCloser closer) {
  PKRI_CHECK(closer);
  PKRI_CHECK(closer->thread == 0);
  closer->~DialogCloserHandle();
  PKRi_Free(closer);
}

bool PKRi_CloserIsClosed(void) {
  DialogCloser closer = t_closer;
  if (closer == nullptr) return false;
  std::lock_guard<std::mutex> guard(closer->lock);
  return closer->closed;
}

DialogResult PKRi_ShowDialog(IFileDialog* dialog, HWND owner,
                             HRESULT* outShowResult) {
  DialogCloser closer = t_closer;
  if (closer == nullptr) {
    *outShowResult = dialog->Show(owner);
    return Chosen;
  }

  IOleWindow* window = nullptr;
  if (FAILED(dialog->QueryInterface(IID_IOleWindow,
                                    reinterpret_cast<void**>(&window)))) {
    PKRi_SetError(msg::kGetWindowInterfaceFailed);
    return Failed;
  }
  DWORD thread = GetCurrentThreadId();
  ClosableDialog shown = {dialog, window, thread, closer->number, false,
                          false,  false,  0,      nullptr};
  t_shown = &shown;
  DialogResult result = Chosen;
  // The hook also gives the thread the message queue that the close
  // message is posted to, so it comes before the thread is named.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CloseHookProc, nullptr, thread);
  if (hook == nullptr) {
    PKRi_SetError(msg::kInstallHookFailed);
    result = Failed;
  } else {
    if (RegisterDialogThread(closer, thread)) {
      *outShowResult = dialog->Show(owner);
      bool told = UnregisterDialogThread(closer);
      StopRetryTimer(&shown);
      if (!UnhookWindowsHookEx(hook)) PKRi_SetError(msg::kRemoveHookFailed);
      // A close message that the dialog never took would wait for the next
      // dialog on this thread; there can be one at most.
      if (told && !shown.closeMessageTaken) {
        MSG message;
        PeekMessageW(&message, kThreadMessages, PKRI_CLOSE_MESSAGE,
                     PKRI_CLOSE_MESSAGE, PM_REMOVE);
      }
    } else {
      result = Cancelled;
      if (!UnhookWindowsHookEx(hook)) PKRi_SetError(msg::kRemoveHookFailed);
    }
  }
  t_shown = nullptr;
  window->Release();
  return result;
}

namespace {

// The task dialog's notifications: its window, from its creation to its
// end, for the hook to close.
HRESULT CALLBACK TaskDialogEvents(HWND window, UINT notification, WPARAM,
                                  LPARAM, LONG_PTR data) {
  ClosableDialog* shown = reinterpret_cast<ClosableDialog*>(data);
  if (notification == TDN_CREATED) {
    shown->taskWindow = window;
  } else if (notification == TDN_DESTROYED) {
    shown->taskWindow = nullptr;
  }
  return S_OK;
}

}  // namespace

DialogResult PKRi_ShowTaskDialog(PKRi_TaskDialogFunction show,
                                 TASKDIALOGCONFIG* config,
                                 TaskDialogOutcome* outcome) {
  outcome->closedByCloser = false;
  DialogCloser closer = t_closer;
  DWORD thread = GetCurrentThreadId();
  // Closer numbers start at 1: without a closer, no close message is ours.
  // The hook is there all the same, for the Escape key.
  ClosableDialog shown = {
      nullptr, nullptr, thread, closer != nullptr ? closer->number : 0,
      false,   false,   false,  0,
      nullptr};
  config->pfCallback = TaskDialogEvents;
  config->lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
  t_shown = &shown;
  DialogResult result = Chosen;
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CloseHookProc, nullptr, thread);
  if (hook == nullptr) {
    PKRi_SetError(msg::kInstallHookFailed);
    result = Failed;
  } else if (closer == nullptr || RegisterDialogThread(closer, thread)) {
    outcome->result =
        show(config, &outcome->button, nullptr, &outcome->verificationChecked);
    bool told = closer != nullptr && UnregisterDialogThread(closer);
    StopRetryTimer(&shown);
    if (!UnhookWindowsHookEx(hook)) PKRi_SetError(msg::kRemoveHookFailed);
    if (told && !shown.closeMessageTaken) {
      MSG message;
      PeekMessageW(&message, kThreadMessages, PKRI_CLOSE_MESSAGE,
                   PKRI_CLOSE_MESSAGE, PM_REMOVE);
    }
    outcome->closedByCloser = shown.closeDone;
  } else {
    result = Cancelled;
    if (!UnhookWindowsHookEx(hook)) PKRi_SetError(msg::kRemoveHookFailed);
  }
  t_shown = nullptr;
  config->pfCallback = nullptr;
  config->lpCallbackData = 0;
  return result;
}
