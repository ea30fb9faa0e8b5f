// The portal backend's internal operations, shared by its files and its unit
// tests. Everything here runs on the caller's thread; an operation that
// returns Failed (or false, where it says so) has recorded a message from
// pkr_portal_messages.h.
#ifndef PKR_PORTAL_INTERNAL_H_
#define PKR_PORTAL_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "pkr.h"
#include "pkr_linux_dialog.h"

// Errors and memory. PKRi_Malloc records kOutOfMemory when it fails.
void PKRi_SetError(const char* message);
// Records `message` and returns Failed.
DialogResult PKRi_Fail(const char* message);
void* PKRi_Malloc(size_t size);
void PKRi_Free(void* block);
// A new NUL-terminated copy of `length` bytes, or null (recorded).
char* PKRi_CopyBytes(const char* bytes, size_t length);

// A growable NUL-terminated text in a PKRi_Malloc block. Start it as
// PortalText{}; every append returns false (recorded) when out of memory,
// and the text then holds what it held before. PKRi_TextFree frees it.
struct PortalText {
  char* data;
  size_t length;
  size_t capacity;
};
bool PKRi_TextAppend(PortalText* text, const char* bytes, size_t length);
bool PKRi_TextAppendString(PortalText* text, const char* string);
bool PKRi_TextAppendChar(PortalText* text, char c);
void PKRi_TextFree(PortalText* text);
// Hands the block over (a valid empty text when nothing was appended); the
// caller frees it with PKRi_Free. Null (recorded) when out of memory.
char* PKRi_TextRelease(PortalText* text);

// D-Bus carries only well-formed UTF-8: each ill-formed sequence of `string`
// becomes U+FFFD, as the Windows conversion does.
bool PKRi_AppendWellFormedUtf8(PortalText* text, const char* string);
// Whether `string` is well-formed UTF-8 throughout.
bool PKRi_IsWellFormedUtf8(const char* string);

// --- How each setting becomes a portal value --------------------------------

// The glob pattern of one extension: "*." and the extension, each ASCII
// letter as a class of both cases ("png" gives "*.[pP][nN][gG]") so that the
// match ignores case as it does on Windows. '[' becomes "[[]" so that it
// stays a character; every other byte is kept as it is.
bool PKRi_AppendExtensionPattern(PortalText* text, const char* extension,
                                 size_t length);

// An accept label as the portal shows it exactly: the portal reads '_' as a
// mnemonic mark, so each one is doubled.
bool PKRi_AppendAcceptLabel(PortalText* text, const char* label);

// The portal's parent_window: "x11:" and the window id in hex when kind is
// 1, otherwise the empty text (no parent).
bool PKRi_AppendParentWindow(PortalText* text, WindowHandle parentWindow);

// The default folder as the portal process should see it: an absolute path
// of an existing folder. A relative path is taken from the current
// directory; a path that is absent, empty or not an existing folder gives
// null with nothing recorded (the dialog opens where it would by itself). So
// does a path that cannot be copied, though running out of memory is
// recorded.
char* PKRi_ResolveDefaultFolder(const char* defaultPath);

// --- Names of one request ---------------------------------------------------

// A handle_token: "tessaly" and a number that differs per call and process.
bool PKRi_AppendHandleToken(PortalText* text);

// The Request object's path that the portal derives from the caller's
// unique bus name and the handle_token:
// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, where SENDER is the
// unique name without its ':' and with each '.' as '_'.
bool PKRi_AppendRequestPath(PortalText* text, const char* uniqueName,
                            const char* token);

// --- Results
// ------------------------------------------------------------------

// A file:// URI as a local path, percent escapes decoded. Failed with
// kNotLocalFile for another scheme, a host other than localhost, or a query
// or fragment; with kResponseUnreadable for a broken escape or an escaped
// NUL; with kNameNotUtf8 for escapes that decode to bytes that are not
// UTF-8.
DialogResult PKRi_FileUriToPath(const char* uri, char** outPath);

// The chosen paths of one dialog, each a PKRi_Malloc block; it is also what a
// PathSet points at.
struct PathSetHandle {
  char** paths;
  uint32_t count;
};
void PKRi_FreePathList(PathSetHandle* list);

// --- One portal dialog ----------------------------------------------------

// What one dialog asks of the portal.
using PortalDialog = LinuxDialog;

// Shows one dialog through the portal and waits for its end. On Chosen,
// *outPaths holds the chosen paths (the list is the caller's to free); on
// Cancelled and Failed it holds nothing. The closer in use on this thread
// (PKR_UseCloser) can end the wait.
DialogResult PKRi_RunPortalDialog(const PortalDialog* dialog,
                                  PathSetHandle* outPaths);

// The closer in use on the calling thread, or null; and its parts that the
// wait looks at.
DialogCloser PKRi_CurrentCloser();
bool PKRi_CloserIsClosed(DialogCloser closer);
// The file descriptor that turns readable once the closer is closed.
int PKRi_CloserFd(DialogCloser closer);

#endif  // PKR_PORTAL_INTERNAL_H_
