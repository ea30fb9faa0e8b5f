// A minimal Windows program that shows a task dialog directly, with no
// Node.js in between: the baseline for timing the module's message boxes.
// Its own manifest (resource 1, native_message_box.rc) gives the process
// common controls 6. It loads them itself, after its clock has started, as
// the module does in a process's first message box: linked as usual, they
// would be loaded with the program, before its clock starts.
//
// Usage: native_message_box.exe TITLE OUTCOME_FILE [START_FILE [later]]
// The outcome file gets the button's ID, or "error 0xHHHHHHHH", then
// whether the common controls were loaded already when the clock started;
// the start file, when given, the time just before the common controls are
// loaded and the dialog asked for, in milliseconds since 1970 (the clock
// Date.now() reads). With `later`, a box titled "TITLE warm-up" comes first
// (closed by whoever watches), and the clock starts once it has ended: the
// timed box is then the process's second.

// clang-format off
#include <windows.h>  // First: the others need its types.
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <string>

namespace {

void WriteFile(const wchar_t* path, const std::string& text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
  CloseHandle(file);
}

// Milliseconds since 1970, as Date.now() gives them.
std::string Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  return std::to_string((ticks.QuadPart - 116444736000000000ULL) / 10000);
}

typedef HRESULT(WINAPI* TaskDialogFunction)(const TASKDIALOGCONFIG*, int*, int*,
                                            BOOL*);

// The task dialog of the common controls the process's manifest names.
TaskDialogFunction LoadTaskDialog() {
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  if (controls == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

HRESULT Show(TaskDialogFunction show, const wchar_t* title, int* button) {
  const TASKDIALOG_BUTTON buttons[] = {
      {100, L"Save"}, {101, L"Don't save"}, {102, L"Cancel"}};
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof(config);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = title;
  config.pszMainInstruction = L"Save the changes?";
  config.cButtons = 3;
  config.pButtons = buttons;
  config.nDefaultButton = 100;
  return show(&config, button, nullptr, nullptr);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  bool later = argc > 4 && lstrcmpW(argv[4], L"later") == 0;
  TaskDialogFunction show = nullptr;
  int button = 0;
  if (later) {
    show = LoadTaskDialog();
    if (show == nullptr) return 3;
    std::wstring warmUp = std::wstring(argv[1]) + L" warm-up";
    Show(show, warmUp.c_str(), &button);
  }
  bool loadedAtStart = GetModuleHandleW(L"comctl32.dll") != nullptr;
  if (argc > 3) WriteFile(argv[3], Now());
  if (show == nullptr) show = LoadTaskDialog();
  HRESULT hr = show != nullptr ? Show(show, argv[1], &button)
                               : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  char text[64];
  if (FAILED(hr)) {
    wsprintfA(text, "error 0x%08lX", static_cast<unsigned long>(hr));
  } else {
    wsprintfA(text, "%d", button);
  }
  lstrcatA(text, loadedAtStart ? " loaded-at-start" : " loaded-after-start");
  WriteFile(argv[2], text);
  LocalFree(argv);
  return FAILED(hr) ? 1 : 0;
}
