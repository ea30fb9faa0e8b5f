// A top-level window for the end-to-end tests of owned dialogs: it tells
// the driver its handle and every change of its enabled state.
//
// Usage: owner_window.exe TITLE STATE_FILE STOP_FILE
// STATE_FILE gets one JSON line per event, each written whole and numbered
// from 1 in `n`:
//   {"n":1,"window":N}       the window's handle, once it exists;
//   {"n":K,"enabled":false}  each WM_ENABLE the window gets (or true).
// The program ends once STOP_FILE exists: the driver has no other way to
// reach it, as its standard streams are files under Wine.

// clang-format off
#include <windows.h>  // First: shellapi.h needs its types.
#include <shellapi.h>
// clang-format on
#include <stdint.h>

#include <string>

namespace {

// How often the program looks for the stop file.
const UINT kStopCheckMs = 50;
const UINT_PTR kStopTimer = 1;

HANDLE g_state = INVALID_HANDLE_VALUE;
int g_lines = 0;
const wchar_t* g_stopFile = nullptr;

// Writes {"n":K,FIELDS} and a line end.
bool WriteLine(const std::string& fields) {
  std::string text =
      "{\"n\":" + std::to_string(++g_lines) + "," + fields + "}\n";
  DWORD written = 0;
  return WriteFile(g_state, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr) &&
         written == text.size();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  switch (message) {
    case WM_ENABLE:
      WriteLine(wParam ? "\"enabled\":true" : "\"enabled\":false");
      return 0;
    case WM_TIMER:
      if (wParam == kStopTimer &&
          GetFileAttributesW(g_stopFile) != INVALID_FILE_ATTRIBUTES) {
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  // The title may hold any character: read the UTF-16 command line.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) {
    if (argv != nullptr) LocalFree(argv);
    return 2;
  }
  g_stopFile = argv[3];
  g_state = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_state == INVALID_HANDLE_VALUE) {
    LocalFree(argv);
    return 3;
  }

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"TessalyOwnerWindow";
  HWND window = nullptr;
  if (RegisterClassW(&windowClass) != 0) {
    window = CreateWindowExW(0, windowClass.lpszClassName, argv[1],
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  int status = 1;
  if (window != nullptr &&
      SetTimer(window, kStopTimer, kStopCheckMs, nullptr) &&
      WriteLine("\"window\":" + std::to_string(static_cast<unsigned long long>(
                                    reinterpret_cast<uintptr_t>(window))))) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    status = 0;
  }
  CloseHandle(g_state);
  LocalFree(argv);
  return status;
}
