// The portal provider's internal operations, shared by its files and its
// unit tests. Everything here runs on the caller's thread; an operation that
// returns Failed (or false, where it says so) has recorded a message from
// pkr_portal_messages.h.
#ifndef PKR_PORTAL_INTERNAL_H_
#define PKR_PORTAL_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "pkr.h"
#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"

// --- Settings as the portal takes them -------------------------------------

// The portal's parent_window: "x11:" and the window id in hex when kind is
// 1, otherwise the empty text (no parent).
bool PKRi_AppendParentWindow(LinuxText* text, WindowHandle parentWindow);

// --- Names of one request ---------------------------------------------------

// A handle_token: "tessaly" and a number that differs per call and process.
bool PKRi_AppendHandleToken(LinuxText* text);

// The Request object's path that the portal derives from the caller's
// unique bus name and the handle_token:
// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, where SENDER is the
// unique name without its ':' and with each '.' as '_'.
bool PKRi_AppendRequestPath(LinuxText* text, const char* uniqueName,
                            const char* token);

// --- Results ---------------------------------------------------------------

// A file:// URI as a local path, percent escapes decoded. Failed with
// kNotLocalFile for another scheme, a host other than localhost, or a query
// or fragment; with kResponseUnreadable for a broken escape or an escaped
// NUL; with kNameNotUtf8 for escapes that decode to bytes that are not
// UTF-8.
DialogResult PKRi_FileUriToPath(const char* uri, char** outPath);

#endif  // PKR_PORTAL_INTERNAL_H_
