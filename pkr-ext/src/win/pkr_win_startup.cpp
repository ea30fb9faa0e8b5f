// The Windows backend's start-up and end of COM on a thread, the last-error
// text, memory and UTF-8/UTF-16 conversion.

#include <stdio.h>
#include <stdlib.h>

#include <mutex>

#include "pkr.h"
#include "pkr_win_dialog.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

// Several dialogs may run at once, each on its own thread, so the last-error
// text and whether PKR_Init started COM belong to the thread: each caller
// reads its own failure and each PKR_Quit ends its own thread's start.
thread_local const char* t_lastError = nullptr;
thread_local bool t_comStarted = false;

}  // namespace

// Made on first use, so that it exists before any thread can ask for it.
std::mutex& PKRi_SetupLock() {
  static std::mutex lock;
  return lock;
}

#ifdef PKR_DEBUG_CHECKS
void PKRi_DebugCheckFailed(const char* condition, const char* file, int line) {
  fprintf(stderr, "%s:%d: debug check failed: %s\n", file, line, condition);
  fflush(stderr);
  abort();
}
#endif

DialogResult PKR_Init(void) {
  std::lock_guard<std::mutex> setupLock(PKRi_SetupLock());
  HRESULT hr = CoInitializeEx(
      nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (SUCCEEDED(hr)) {
    // Also a repeated start in the same model: it needs its own end.
    t_comStarted = true;
    return Chosen;
  }
  t_comStarted = false;
  if (hr == RPC_E_CHANGED_MODE) {
    // COM runs here in another model and stays usable; its end is left to
    // whoever started it.
    return Chosen;
  }
  PKRi_SetError(msg::kInitComFailed);
  return Failed;
}

void PKR_Quit(void) {
  if (t_comStarted) CoUninitialize();
}

const char* PKR_GetError(void) { return t_lastError; }

void PKRi_SetError(const char* message) { t_lastError = message; }

void* PKRi_Malloc(size_t size) {
  void* block = PKRi_HeapAlloc(size);
  if (block == nullptr) PKRi_SetError(msg::kMallocFailed);
  return block;
}

void PKRi_Free(void* ptr) {
  PKRI_CHECK(ptr);
  PKRi_HeapFree(ptr);
}

void PKR_FreePath(char* path) { PKRi_Free(path); }

DialogResult PKRi_Utf8ToWide(const char* text, WCHAR** outCopy) {
  int charsNeeded = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  PKRI_CHECK(charsNeeded);
  WCHAR* copy = static_cast<WCHAR*>(
      PKRi_Malloc(static_cast<size_t>(charsNeeded) * sizeof(WCHAR)));
  if (copy == nullptr) return Failed;
  int ret = MultiByteToWideChar(CP_UTF8, 0, text, -1, copy, charsNeeded);
  PKRI_CHECK(ret && ret == charsNeeded);
  *outCopy = copy;
  return Chosen;
}

DialogResult PKRi_WideToUtf8(const WCHAR* text, char** outCopy) {
  int bytesNeeded =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  PKRI_CHECK(bytesNeeded);
  char* copy =
      static_cast<char*>(PKRi_Malloc(static_cast<size_t>(bytesNeeded)));
  if (copy == nullptr) return Failed;
  int ret = WideCharToMultiByte(CP_UTF8, 0, text, -1, copy, bytesNeeded,
                                nullptr, nullptr);
  PKRI_CHECK(ret && ret == bytesNeeded);
  *outCopy = copy;
  return Chosen;
}
