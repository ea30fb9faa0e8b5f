// A minimal Windows program that shows the Shell's file-open dialog directly
// through COM, with no Node.js in between. It proves the end-to-end harness
// and is the baseline for timing the module's own dialogs.
//
// Usage: native_dialog.exe TITLE OUTCOME_FILE [START_FILE]
// The outcome file gets, in UTF-8 and without a line end, one of:
//   the chosen file-system path, "cancelled", or "error 0xHHHHHHHH at STEP".
// The start file, when given, gets the time just before COM starts, in
// milliseconds since 1970 (the clock Date.now() reads), for timing how long
// the dialog takes to appear.

// clang-format off
#include <windows.h>  // First: the other two need its types.
#include <shellapi.h>
#include <shobjidl.h>
// clang-format on

#include <string>

namespace {

std::string ToUtf8(const wchar_t* text) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size) - 1);  // Drop the terminator.
  return out;
}

std::string Failure(HRESULT hr, const char* step) {
  char text[64];
  wsprintfA(text, "error 0x%08lX at %s", static_cast<unsigned long>(hr), step);
  return text;
}

// Shows the dialog on this thread, which must be in an STA. Every interface
// is released before returning, so the caller can end COM afterwards.
std::string ShowOpenDialog(const wchar_t* title) {
  IFileOpenDialog* dialog = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog));
  if (FAILED(hr)) return Failure(hr, "CoCreateInstance");

  std::string outcome;
  // The same file types as the module's dialog without filters.
  const COMDLG_FILTERSPEC allFiles = {L"All files", L"*.*"};
  hr = dialog->SetFileTypes(1, &allFiles);
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(hr)) hr = dialog->GetOptions(&options);
  if (SUCCEEDED(hr)) hr = dialog->SetOptions(options | FOS_FORCEFILESYSTEM);
  if (SUCCEEDED(hr)) hr = dialog->SetTitle(title);
  if (FAILED(hr)) outcome = Failure(hr, "setup");

  if (outcome.empty()) {
    hr = dialog->Show(nullptr);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
      outcome = "cancelled";
    } else if (FAILED(hr)) {
      outcome = Failure(hr, "Show");
    }
  }

  if (outcome.empty()) {
    IShellItem* item = nullptr;
    hr = dialog->GetResult(&item);
    if (SUCCEEDED(hr)) {
      PWSTR path = nullptr;
      hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
      if (SUCCEEDED(hr)) {
        outcome = ToUtf8(path);
        CoTaskMemFree(path);
      }
      item->Release();
    }
    if (FAILED(hr)) outcome = Failure(hr, "GetResult");
  }

  dialog->Release();
  return outcome;
}

// Milliseconds since 1970: FILETIME counts 100 ns units since 1601.
long long UnixTimeMs() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  ULARGE_INTEGER units;
  units.LowPart = now.dwLowDateTime;
  units.HighPart = now.dwHighDateTime;
  return static_cast<long long>(units.QuadPart / 10000 - 11644473600000ULL);
}

bool WriteOutcome(const wchar_t* file, const std::string& outcome) {
  HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(handle, outcome.data(),
                      static_cast<DWORD>(outcome.size()), &written, nullptr);
  CloseHandle(handle);
  return ok && written == outcome.size();
}

}  // namespace

int main() {
  // The narrow argv of main() is in the ANSI code page; the title may hold
  // any character, so read the UTF-16 command line instead.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3 || argc > 4) {
    if (argv != nullptr) LocalFree(argv);
    return 2;
  }

  if (argc == 4 && !WriteOutcome(argv[3], std::to_string(UnixTimeMs()))) {
    LocalFree(argv);
    return 3;
  }

  std::string outcome;
  // The common item dialogs need a single-threaded apartment.
  HRESULT hr = CoInitializeEx(
      nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(hr)) {
    outcome = Failure(hr, "CoInitializeEx");
  } else {
    outcome = ShowOpenDialog(argv[1]);
    CoUninitialize();
  }

  bool written = WriteOutcome(argv[2], outcome);
  LocalFree(argv);
  if (!written) return 3;
  return outcome.rfind("error ", 0) == 0 ? 1 : 0;
}
