// The Linux backend's internal operations, shared by the files of its
// providers (the portal, our GTK chooser, zenity and kdialog) and by their
// unit tests. Everything here runs on the caller's thread; an operation that
// returns Failed (or false, where it says so) has recorded a message.
#ifndef PKR_LINUX_INTERNAL_H_
#define PKR_LINUX_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "pkr.h"

// Errors and memory. PKRi_Malloc records kOutOfMemory when it fails.
void PKRi_SetError(const char* message);
// Records `message` and returns Failed.
DialogResult PKRi_Fail(const char* message);
void* PKRi_Malloc(size_t size);
void PKRi_Free(void* block);
// A new NUL-terminated copy of `length` bytes, or null (recorded).
char* PKRi_CopyBytes(const char* bytes, size_t length);

// Milliseconds on the monotonic clock, for the bounds of waits.
long long PKRi_MonotonicMs();

// A growable NUL-terminated text in a PKRi_Malloc block. Start it as
// LinuxText{}; every append returns false (recorded) when out of memory,
// and the text then holds what it held before. PKRi_TextFree frees it.
struct LinuxText {
  char* data;
  size_t length;
  size_t capacity;
};
bool PKRi_TextAppend(LinuxText* text, const char* bytes, size_t length);
bool PKRi_TextAppendString(LinuxText* text, const char* string);
bool PKRi_TextAppendChar(LinuxText* text, char c);
void PKRi_TextFree(LinuxText* text);
// Hands the block over (a valid empty text when nothing was appended); the
// caller frees it with PKRi_Free. Null (recorded) when out of memory.
char* PKRi_TextRelease(LinuxText* text);

// Each ill-formed sequence of `string` as U+FFFD, as the Windows conversion
// does: D-Bus, and the tools' arguments, carry only well-formed UTF-8.
bool PKRi_AppendWellFormedUtf8(LinuxText* text, const char* string);

// --- Settings in the forms the providers share ------------------------------

// The glob pattern of one extension: "*." and the extension, each ASCII
// letter as a class of both cases ("png" gives "*.[pP][nN][gG]") so that the
// match ignores case as it does on Windows. '[' becomes "[[]" so that it
// stays a character; every other byte is kept as it is.
bool PKRi_AppendExtensionPattern(LinuxText* text, const char* extension,
                                 size_t length);

// A button label as GTK shows it exactly (the portal's GTK backend and our
// GTK chooser alike): GTK reads '_' as a mnemonic mark, so each one is
// doubled.
bool PKRi_AppendAcceptLabel(LinuxText* text, const char* label);

// The default folder as another process (the portal, a program of ours, a
// tool) should see it: an absolute path
// of an existing folder. A relative path is taken from the current
// directory; a path that is absent, empty or not an existing folder gives
// null with nothing recorded (the dialog opens where it would by itself). So
// does a path that cannot be copied, though running out of memory is
// recorded.
char* PKRi_ResolveDefaultFolder(const char* defaultPath);

// The current directory in a PKRi_Malloc block; null when it cannot be had
// (recorded when out of memory).
char* PKRi_CurrentDirectory();

// The environment named on the calling thread (PKR_UseEnvironment), never
// the process's own: the value of `name` there, or null when it is not set;
// and the whole NULL-terminated array, or null for an empty one.
const char* PKRi_GetEnv(const char* name);
const char* const* PKRi_Environment();

// The chosen paths of one dialog, each a PKRi_Malloc block; it is also what a
// PathSet points at.
struct PathSetHandle {
  char** paths;
  uint32_t count;
};
void PKRi_FreePathList(PathSetHandle* list);

// The closer in use on the calling thread, or null; and its parts that the
// wait looks at.
DialogCloser PKRi_CurrentCloser();
bool PKRi_CloserIsClosed(DialogCloser closer);
// The file descriptor that turns readable once the closer is closed.
int PKRi_CloserFd(DialogCloser closer);

#endif  // PKR_LINUX_INTERNAL_H_
