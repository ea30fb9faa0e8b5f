// A minimal Windows program that shows a task dialog directly, with no
// Node.js in between: the baseline for timing the module's message boxes.
// Its own manifest (resource 1, native_message_box.rc) gives the process
// common controls 6, so TaskDialogIndirect is linked as usual.
//
// Usage: native_message_box.exe TITLE OUTCOME_FILE [START_FILE]
// The outcome file gets the button's ID, or "error 0xHHHHHHHH"; the start
// file, when given, the time just before the dialog is asked for, in
// milliseconds since 1970 (the clock Date.now() reads).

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

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  if (argc > 3) WriteFile(argv[3], Now());
  const TASKDIALOG_BUTTON buttons[] = {{100, L"Save"},
                                       {101, L"Don't save"},
                                       {102, L"Cancel"}};
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof(config);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = argv[1];
  config.pszMainInstruction = L"Save the changes?";
  config.cButtons = 3;
  config.pButtons = buttons;
  config.nDefaultButton = 100;
  int button = 0;
  HRESULT hr = TaskDialogIndirect(&config, &button, nullptr, nullptr);
  char text[32];
  if (FAILED(hr)) {
    wsprintfA(text, "error 0x%08lX", static_cast<unsigned long>(hr));
  } else {
    wsprintfA(text, "%d", button);
  }
  WriteFile(argv[2], text);
  LocalFree(argv);
  return FAILED(hr) ? 1 : 0;
}
