// A stand-in for a runtime built as a shared library: the test only needs a
// loaded module named libnode.dll, so it exports nothing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
