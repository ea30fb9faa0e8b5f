// Closes the Shell's dialogs from another thread with the backend's
// closers, on Windows itself (under Wine here), for the e2e test that
// watches the dialogs' windows come and go.
//
// Usage: closer_test.exe SCENARIO TITLE EVENTS_FILE SIGNAL_DIR [FOLDER]
//
// Each dialog runs on a thread of its own, as a dialog job does: PKR_Init,
// PKR_UseCloser, the operation, PKR_Quit. Where the scenario waits for the
// watching side (it has seen the dialogs), it waits for a file of that name
// to appear in SIGNAL_DIR. Every outcome is appended to EVENTS_FILE as one
// JSON line; the last is {"event":"finished","ok":...}. A wait that runs
// out writes {"event":"timed-out","waitingFor":...} and fails the run. A
// run that does not finish within its deadline writes
// {"event":"watchdog","waitingFor":...} (the wait in progress, if any),
// closes every dialog it has and fails too; if it still has not finished
// 10 s later, it exits with 3.
//
// Scenarios:
//   close-shown         one dialog, closed once the signal "close" appears
//   close-before-show   a closer closed before its operation starts
//   two-at-once         dialogs "TITLE A" and "TITLE B", both closed at
//                       the signal "close"
//   owned               a dialog owned by the window "TITLE owner"; whether
//                       the owner is enabled while it is open, and after
//   owner-destroyed     the same, with the owner destroyed at the signal
//                       "destroy", and the dialog closed at "close"
//   owner-not-a-window  each of the five operations with an owner that is
//                       not a window: 0x1234, then a destroyed window
//   close-during-prompt a save dialog in FOLDER preset to "existing.txt",
//                       closed at the signal "close" (the watching side has
//                       answered it and its overwrite prompt is up); what
//                       its prompt was posted is reported
//   close-during-deaf-prompt
//                       the same, with the prompt deaf to WM_CLOSE, as
//                       Windows's Yes/No box is (Wine's closes on it): a
//                       hook of the dialog's thread swallows it

// clang-format off
#include <windows.h>  // First: the others need its types.
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "../support/e2e_text.h"
#include "pkr.h"

namespace {

using e2e::Json;
using e2e::ToUtf8;

// One wait for the watching side (a signal) or for a dialog's thread. The
// driver guards each of its own steps (a window showing, a round trip)
// with 120 s: a slow step is named by the driver, whose guard runs out
// first, not taken for a wait of ours.
const DWORD kWaitMs = 150000;
// The whole run, longer than any one wait so that a wait that runs out
// names itself; a run whose waits together take this long is hung too.
const DWORD kRunDeadlineMs = 2 * kWaitMs;

std::wstring g_eventsFile;
std::wstring g_signalDir;
LARGE_INTEGER g_frequency;

std::string Json(bool value) { return value ? "true" : "false"; }

std::string Json(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Hex(uintptr_t value) {
  char text[32];
  snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Appends one line; the file is opened for each so that a crash loses none.
void WriteEvent(const std::string& fields) {
  std::string line = "{" + fields + "}\n";
  HANDLE file = CreateFileW(g_eventsFile.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
  CloseHandle(file);
}

double MsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
         static_cast<double>(g_frequency.QuadPart);
}

const char* ResultName(DialogResult result) {
  switch (result) {
    case Chosen:
      return "Chosen";
    case Cancelled:
      return "Cancelled";
    default:
      return "Failed";
  }
}

// Runs the thread's messages: a window of this thread may be the owner of a
// dialog on another, which sends it messages as it disables and enables it.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Waits for the handle while running this thread's messages; false on
// timeout.
bool WaitPumping(HANDLE handle, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD waited = GetTickCount() - start;
    if (waited >= timeoutMs) return false;
    DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, timeoutMs - waited,
                                        QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + 1) PumpMessages();
    if (r == WAIT_FAILED) return false;
  }
}

// The wait in progress, for the watchdog to name; Waited reports one that
// ran out.
CRITICAL_SECTION g_waitLock;
std::string g_waitingFor;

void Waiting(const std::string& what) {
  EnterCriticalSection(&g_waitLock);
  g_waitingFor = what;
  LeaveCriticalSection(&g_waitLock);
}

bool Waited(bool done) {
  EnterCriticalSection(&g_waitLock);
  if (!done) {
    WriteEvent("\"event\":\"timed-out\",\"waitingFor\":" + Json(g_waitingFor));
  }
  g_waitingFor.clear();
  LeaveCriticalSection(&g_waitLock);
  return done;
}

// Waits until the watching side creates SIGNAL_DIR\name, following the
// folder's change notifications; false on timeout.
bool WaitForSignal(const char* name) {
  Waiting(std::string("signal ") + name);
  std::wstring file =
      g_signalDir + L"\\" + std::wstring(name, name + strlen(name));
  HANDLE changes = FindFirstChangeNotificationW(g_signalDir.c_str(), FALSE,
                                                FILE_NOTIFY_CHANGE_FILE_NAME);
  DWORD start = GetTickCount();
  bool seen = false;
  while (!seen && GetTickCount() - start < kWaitMs) {
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      seen = true;
      break;
    }
    if (changes == INVALID_HANDLE_VALUE) {
      // No notifications: look again after a while.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      PumpMessages();
      continue;
    }
    // A notification may be missed between the look and the wait: look
    // again at least every second.
    DWORD r = MsgWaitForMultipleObjects(1, &changes, FALSE, 1000, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) FindNextChangeNotification(changes);
    if (r == WAIT_OBJECT_0 + 1) PumpMessages();
  }
  if (changes != INVALID_HANDLE_VALUE) FindCloseChangeNotification(changes);
  return Waited(seen);
}

// Every closer made, so that the watchdog can end whatever is still open.
CRITICAL_SECTION g_closersLock;
std::vector<DialogCloser> g_closers;

DialogCloser NewCloser() {
  DialogCloser closer = nullptr;
  if (PKR_NewCloser(&closer) != Chosen) return nullptr;
  EnterCriticalSection(&g_closersLock);
  g_closers.push_back(closer);
  LeaveCriticalSection(&g_closersLock);
  return closer;
}

HANDLE g_finished;
// Set before the watchdog closes anything: the dialogs it closes return
// Cancelled, which is what most scenarios expect, so this is what fails
// the run.
std::atomic<bool> g_watchdogFired(false);

DWORD WINAPI Watchdog(void*) {
  if (WaitForSingleObject(g_finished, kRunDeadlineMs) == WAIT_OBJECT_0) {
    return 0;
  }
  g_watchdogFired = true;
  EnterCriticalSection(&g_waitLock);
  WriteEvent("\"event\":\"watchdog\",\"waitingFor\":" + Json(g_waitingFor));
  LeaveCriticalSection(&g_waitLock);
  EnterCriticalSection(&g_closersLock);
  for (DialogCloser closer : g_closers) PKR_CloseDialog(closer);
  LeaveCriticalSection(&g_closersLock);
  if (WaitForSingleObject(g_finished, 10000) != WAIT_OBJECT_0) {
    ExitProcess(3);
  }
  return 0;
}

// What the dialog's thread took of the messages that the close posts to
// the dialog's prompt (a window of that thread with an owner), seen by a
// message hook of that thread.
struct PromptWatch {
  bool deafToClose = false;  // swallow WM_CLOSE posted to the prompt
  std::string promptClass;
  std::vector<UINT> taken;  // in the order taken
  int swallowed = 0;
};

thread_local PromptWatch* t_watch = nullptr;

bool IsPostToPrompt(const MSG* message) {
  if (message->hwnd == nullptr ||
      GetWindow(message->hwnd, GW_OWNER) == nullptr) {
    return false;
  }
  return (message->message == WM_COMMAND && LOWORD(message->wParam) == IDNO) ||
         (message->message == TDM_CLICK_BUTTON && message->wParam == IDNO) ||
         message->message == WM_CLOSE;
}

LRESULT CALLBACK WatchPrompt(int code, WPARAM removal, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  PromptWatch* watch = t_watch;
  if (code == HC_ACTION && removal == PM_REMOVE && watch != nullptr &&
      IsPostToPrompt(message)) {
    if (watch->promptClass.empty()) {
      wchar_t name[64] = L"";
      GetClassNameW(message->hwnd, name, 64);
      watch->promptClass = ToUtf8(name);
    }
    watch->taken.push_back(message->message);
    if (watch->deafToClose && message->message == WM_CLOSE) {
      message->message = WM_NULL;
      ++watch->swallowed;
    }
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}

// One dialog operation on a thread of its own.
struct DialogRun {
  std::string operation = "PKR_ShowOpenFile";
  std::string title;
  HWND owner = nullptr;
  DialogCloser closer = nullptr;
  std::string folder;
  std::string defaultName;
  DialogResult result = Failed;
  std::string message;
  std::string path;
  PromptWatch* watch = nullptr;  // null: the prompt is not watched
  HANDLE thread = nullptr;
};

void TakePath(DialogRun* run, DialogResult result, char* path) {
  run->result = result;
  if (result == Chosen) {
    run->path = path;
    PKR_FreePath(path);
  }
}

void TakeSet(DialogRun* run, DialogResult result, PathSet set) {
  run->result = result;
  if (result != Chosen) return;
  uint32_t count = 0;
  PKR_PathSetCount(set, &count);
  run->path = std::to_string(count) + " paths";
  PKR_PathSetRelease(set);
}

DWORD WINAPI RunDialog(void* parameter) {
  DialogRun* run = static_cast<DialogRun*>(parameter);
  // Installed before the backend's own hook, so it sees each message after
  // the backend's.
  HHOOK watchHook = nullptr;
  if (run->watch != nullptr) {
    t_watch = run->watch;
    watchHook = SetWindowsHookExW(WH_GETMESSAGE, WatchPrompt, nullptr,
                                  GetCurrentThreadId());
  }
  PKR_Init();
  PKR_UseCloser(run->closer);
  const char* folder = run->folder.empty() ? nullptr : run->folder.c_str();
  const char* title = run->title.c_str();
  WindowHandle owner = {run->owner != nullptr ? 1 : 0, run->owner};
  const FilterItem text = {"Text", "txt"};
  char* path = nullptr;
  PathSet set = nullptr;
  if (run->operation == "PKR_ShowOpenFile" ||
      run->operation == "PKR_ShowOpenFiles") {
    OpenFileOptions options = {};
    options.filterList = &text;
    options.filterCount = 1;
    options.defaultPath = folder;
    options.parentWindow = owner;
    options.title = title;
    if (run->operation == "PKR_ShowOpenFile") {
      TakePath(run, PKR_ShowOpenFile(&path, &options), path);
    } else {
      TakeSet(run, PKR_ShowOpenFiles(&set, &options), set);
    }
  } else if (run->operation == "PKR_ShowSaveFile") {
    SaveFileOptions options = {};
    options.filterList = &text;
    options.filterCount = 1;
    options.defaultPath = folder;
    options.defaultName =
        run->defaultName.empty() ? nullptr : run->defaultName.c_str();
    options.parentWindow = owner;
    options.title = title;
    TakePath(run, PKR_ShowSaveFile(&path, &options), path);
  } else {
    FolderOptions options = {};
    options.defaultPath = folder;
    options.parentWindow = owner;
    options.title = title;
    if (run->operation == "PKR_ShowPickFolder") {
      TakePath(run, PKR_ShowPickFolder(&path, &options), path);
    } else {
      TakeSet(run, PKR_ShowPickFolders(&set, &options), set);
    }
  }
  if (run->result == Failed && PKR_GetError() != nullptr) {
    run->message = PKR_GetError();
  }
  PKR_UseCloser(nullptr);
  PKR_Quit();
  if (watchHook != nullptr) UnhookWindowsHookEx(watchHook);
  t_watch = nullptr;
  return 0;
}

void Start(DialogRun* run) {
  run->thread = CreateThread(nullptr, 0, RunDialog, run, 0, nullptr);
}

// Waits for the run's thread (running this thread's messages meanwhile);
// false on timeout.
bool Finish(DialogRun* run) {
  Waiting("end of the dialog " + run->title);
  bool done = WaitPumping(run->thread, kWaitMs);
  if (done) CloseHandle(run->thread);
  return Waited(done);
}

std::string ResultFields(const DialogRun& run) {
  std::string fields =
      "\"title\":" + Json(run.title) + ",\"operation\":" + Json(run.operation) +
      ",\"result\":" + Json(std::string(ResultName(run.result)));
  if (!run.message.empty()) fields += ",\"message\":" + Json(run.message);
  if (!run.path.empty()) fields += ",\"path\":" + Json(run.path);
  return fields;
}

// Closes the runs' dialogs and reports how long each took to return.
bool CloseAndReport(std::vector<DialogRun*> runs) {
  LARGE_INTEGER closedAt;
  QueryPerformanceCounter(&closedAt);
  std::vector<DialogResult> closes;
  for (DialogRun* run : runs) closes.push_back(PKR_CloseDialog(run->closer));
  bool ok = true;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!Finish(runs[i])) return false;
    WriteEvent("\"event\":\"result\"," + ResultFields(*runs[i]) +
               ",\"close\":" + Json(std::string(ResultName(closes[i]))) +
               ",\"closeToReturnMs\":" + Json(MsSince(closedAt)));
    ok = ok && closes[i] == Chosen;
  }
  return ok;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeOwnerWindow(const std::string& title, bool visible) {
  static bool registered = false;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"tessaly closer test owner";
    RegisterClassW(&windowClass);
    registered = true;
  }
  std::wstring wide(title.begin(), title.end());
  return CreateWindowExW(0, L"tessaly closer test owner", wide.c_str(),
                         WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 20,
                         20, 400, 300, nullptr, nullptr, instance, nullptr);
}

bool CloseShown(const std::string& title) {
  DialogRun run;
  run.title = title;
  run.closer = NewCloser();
  Start(&run);
  return WaitForSignal("close") && CloseAndReport({&run});
}

bool CloseBeforeShow(const std::string& title) {
  DialogRun run;
  run.title = title;
  run.closer = NewCloser();
  DialogResult close = PKR_CloseDialog(run.closer);
  LARGE_INTEGER startedAt;
  QueryPerformanceCounter(&startedAt);
  Start(&run);
  if (!Finish(&run)) return false;
  WriteEvent("\"event\":\"result\"," + ResultFields(run) +
             ",\"close\":" + Json(std::string(ResultName(close))) +
             ",\"operationMs\":" + Json(MsSince(startedAt)));
  return close == Chosen;
}

bool TwoAtOnce(const std::string& title) {
  DialogRun a, b;
  a.title = title + " A";
  b.title = title + " B";
  a.closer = NewCloser();
  b.closer = NewCloser();
  Start(&a);
  Start(&b);
  return WaitForSignal("close") && CloseAndReport({&a, &b});
}

bool Owned(const std::string& title, bool destroyOwner) {
  HWND owner = MakeOwnerWindow(title + " owner", true);
  DialogRun run;
  run.title = title;
  run.owner = owner;
  run.closer = NewCloser();
  Start(&run);
  if (!WaitForSignal(destroyOwner ? "destroy" : "close")) return false;
  WriteEvent("\"event\":\"owner\",\"enabledWhileOpen\":" +
             Json(IsWindowEnabled(owner) != FALSE));
  if (!destroyOwner) {
    bool closed = CloseAndReport({&run});
    WriteEvent("\"event\":\"owner\",\"enabledAfter\":" +
               Json(IsWindowEnabled(owner) != FALSE));
    DestroyWindow(owner);
    return closed;
  }
  DestroyWindow(owner);
  WriteEvent("\"event\":\"owner\",\"destroyed\":" +
             Json(IsWindow(owner) == FALSE) + ",\"dialogRunning\":" +
             Json(WaitForSingleObject(run.thread, 0) == WAIT_TIMEOUT));
  return WaitForSignal("close") && CloseAndReport({&run});
}

bool OwnerNotAWindow(const std::string& title) {
  HWND destroyed = MakeOwnerWindow(title + " destroyed", false);
  DestroyWindow(destroyed);
  const HWND owners[] = {reinterpret_cast<HWND>(uintptr_t{0x1234}), destroyed};
  const char* operations[] = {"PKR_ShowOpenFile", "PKR_ShowOpenFiles",
                              "PKR_ShowSaveFile", "PKR_ShowPickFolder",
                              "PKR_ShowPickFolders"};
  for (HWND owner : owners) {
    for (const char* operation : operations) {
      DialogRun run;
      run.operation = operation;
      run.title = title;
      run.owner = owner;
      run.closer = NewCloser();
      LARGE_INTEGER startedAt;
      QueryPerformanceCounter(&startedAt);
      Start(&run);
      if (!Finish(&run)) return false;
      WriteEvent("\"event\":\"result\"," + ResultFields(run) +
                 ",\"owner\":" + Json(Hex(reinterpret_cast<uintptr_t>(owner))) +
                 ",\"ownerIsWindow\":" + Json(IsWindow(owner) != FALSE) +
                 ",\"operationMs\":" + Json(MsSince(startedAt)));
    }
  }
  return true;
}

bool CloseDuringPrompt(const std::string& title, const std::string& folder,
                       bool deafToClose) {
  PromptWatch watch;
  watch.deafToClose = deafToClose;
  DialogRun run;
  run.operation = "PKR_ShowSaveFile";
  run.title = title;
  run.folder = folder;
  run.defaultName = "existing.txt";
  run.closer = NewCloser();
  run.watch = &watch;
  Start(&run);
  if (!WaitForSignal("close") || !CloseAndReport({&run})) return false;
  std::string taken;
  for (UINT message : watch.taken) {
    taken += (taken.empty() ? "" : ",") + Json(Hex(message));
  }
  WriteEvent("\"event\":\"prompt\",\"class\":" + Json(watch.promptClass) +
             ",\"taken\":[" + taken +
             "],\"swallowed\":" + std::to_string(watch.swallowed));
  return true;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 5 || argc > 6) return 2;
  std::string scenario = ToUtf8(argv[1]);
  std::string title = ToUtf8(argv[2]);
  g_eventsFile = argv[3];
  g_signalDir = argv[4];
  std::string folder = argc == 6 ? ToUtf8(argv[5]) : std::string();
  LocalFree(argv);

  QueryPerformanceFrequency(&g_frequency);
  InitializeCriticalSection(&g_closersLock);
  InitializeCriticalSection(&g_waitLock);
  g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  WriteEvent("\"event\":\"started\",\"scenario\":" + Json(scenario));

  bool ok = false;
  if (scenario == "close-shown") {
    ok = CloseShown(title);
  } else if (scenario == "close-before-show") {
    ok = CloseBeforeShow(title);
  } else if (scenario == "two-at-once") {
    ok = TwoAtOnce(title);
  } else if (scenario == "owned") {
    ok = Owned(title, false);
  } else if (scenario == "owner-destroyed") {
    ok = Owned(title, true);
  } else if (scenario == "owner-not-a-window") {
    ok = OwnerNotAWindow(title);
  } else if (scenario == "close-during-prompt") {
    ok = CloseDuringPrompt(title, folder, false);
  } else if (scenario == "close-during-deaf-prompt") {
    ok = CloseDuringPrompt(title, folder, true);
  }

  // Once the watchdog has ended, whether it fired is known for good.
  SetEvent(g_finished);
  WaitForSingleObject(watchdog, INFINITE);
  ok = ok && !g_watchdogFired;
  WriteEvent("\"event\":\"finished\",\"ok\":" + Json(ok));
  // Closers are freed only once no dialog can use them, which a run that
  // failed cannot promise.
  if (!ok) return 1;
  for (DialogCloser closer : g_closers) PKR_FreeCloser(closer);
  return 0;
}
