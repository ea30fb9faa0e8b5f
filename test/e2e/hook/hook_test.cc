// Runs the module's delay-load notification hook on Windows itself, with the
// real module look-ups: "node.exe" in any letter case must resolve to a
// loaded libnode.dll, else to the main executable; other libraries and other
// notifications get no answer. Prints one line per check and exits non-zero
// when any fails.

// clang-format off
#include <windows.h>
#include <delayimp.h>  // needs the Windows types first
// clang-format on

#include <stdio.h>

#include <initializer_list>

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  printf("%s %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++g_failures;
}

HMODULE Ask(unsigned notification, const char* library) {
  DelayLoadInfo info = {};
  info.cb = sizeof info;
  info.szDll = library;
  return reinterpret_cast<HMODULE>(__pfnDliNotifyHook2(notification, &info));
}

void CheckNames(HMODULE expected, const char* state) {
  char what[160];
  for (const char* name : {"node.exe", "NODE.EXE", "Node.Exe", "nOdE.eXe"}) {
    snprintf(what, sizeof what, "%s: %s resolves", state, name);
    Check(Ask(dliNotePreLoadLibrary, name) == expected, what);
  }
  for (const char* name : {"node.dll", "node.exe.local", "node", "libnode.dll",
                           "kernel32.dll", ""}) {
    snprintf(what, sizeof what, "%s: \"%s\" gets no answer", state, name);
    Check(Ask(dliNotePreLoadLibrary, name) == nullptr, what);
  }
  for (unsigned notification : {static_cast<unsigned>(dliStartProcessing),
                                static_cast<unsigned>(dliNotePreGetProcAddress),
                                static_cast<unsigned>(dliFailLoadLib),
                                static_cast<unsigned>(dliFailGetProc),
                                static_cast<unsigned>(dliNoteEndProcessing)}) {
    snprintf(what, sizeof what, "%s: notification %u gets no answer", state,
             notification);
    Check(Ask(notification, "node.exe") == nullptr, what);
  }
}

}  // namespace

int main() {
  HMODULE mainExecutable = GetModuleHandleA(nullptr);
  Check(GetModuleHandleA("libnode.dll") == nullptr,
        "libnode.dll is not loaded at the start");
  CheckNames(mainExecutable, "without libnode.dll");
  // Asking must not load it.
  Check(GetModuleHandleA("libnode.dll") == nullptr,
        "the hook did not load libnode.dll");

  HMODULE libnode = LoadLibraryA("libnode.dll");
  Check(libnode != nullptr, "libnode.dll loads");
  Check(libnode != mainExecutable, "libnode.dll is a module of its own");
  CheckNames(libnode, "with libnode.dll");

  printf("%d failed\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
