// The one seam between the backend and the platform under it: the Windows
// names the backend uses (COM, the Shell's item dialogs, text conversion),
// the heap its blocks come from, and its debug checks.
//
// On Windows these are the SDK's own headers and the run-time library's
// heap. Everywhere else they come from the stand-in under pkr-ext/sim, which
// has the same names, codes and ownership rules, so the backend compiles
// unchanged against both.
#ifndef PKR_WIN_PLATFORM_H_
#define PKR_WIN_PLATFORM_H_

#include <stddef.h>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <objbase.h>
#include <shobjidl.h>
#include <stdlib.h>
#include <windows.h>

// After windows.h, whose types it needs: a task dialog's messages.
#include <commctrl.h>

// A UTF-16 literal: wchar_t on Windows. (Through a second macro, so that
// the text may itself be a macro.)
#define PKRI_WIDE(text) PKRI_WIDE_LITERAL(text)
#define PKRI_WIDE_LITERAL(text) L##text

inline void* PKRi_HeapAlloc(size_t size) { return malloc(size); }
inline void PKRi_HeapFree(void* block) { free(block); }

#else

#include "sim_windows.h"

// A UTF-16 literal: char16_t in the stand-in.
#define PKRI_WIDE(text) PKRI_WIDE_LITERAL(text)
#define PKRI_WIDE_LITERAL(text) u##text

inline void* PKRi_HeapAlloc(size_t size) { return SimBackendHeapAlloc(size); }
inline void PKRi_HeapFree(void* block) { SimBackendHeapFree(block); }

#endif

// Debug checks state invariants that the backend's own callers always meet;
// the text of a failed check is the condition itself. They are active where
// PKR_DEBUG_CHECKS is defined (the sim builds) and compiled out elsewhere,
// where the condition is still type-checked but never evaluated.
#ifdef PKR_DEBUG_CHECKS
[[noreturn]] void PKRi_DebugCheckFailed(const char* condition, const char* file,
                                        int line);
#define PKRI_CHECK(condition) \
  ((condition) ? (void)0      \
               : PKRi_DebugCheckFailed(#condition, __FILE__, __LINE__))
#else
#define PKRI_CHECK(condition) ((void)sizeof(!(condition)))
#endif

#endif  // PKR_WIN_PLATFORM_H_
