// The two D-Bus messages of one portal dialog that carry data: the
// FileChooser call that asks for the dialog, and the Request's Response
// signal that ends it.
#ifndef PKR_PORTAL_CALL_H_
#define PKR_PORTAL_CALL_H_

#include "pkr_portal_dbus.h"
#include "pkr_portal_internal.h"

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalObject[] = "/org/freedesktop/portal/desktop";
inline constexpr char kFileChooserInterface[] =
    "org.freedesktop.portal.FileChooser";
inline constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

// OpenFile or SaveFile (parent_window, title, options) asking for `dialog`,
// with `token` as its handle_token. Null (recorded) when out of memory.
DBusMessage* PKRi_NewPortalCall(const PortalDbus& dbus,
                                const LinuxDialog& dialog, const char* token);

// Reads a Response(u response, a{sv} results) signal. Response 0 gives
// Chosen with the decoded paths of "uris" in *outPaths (exactly one unless
// the dialog is `multiple`), and, when the dialog has `chosen`, what
// "current_filter" and "choices" tell of the user's choice written there
// (see PKRi_PortalFilterIndex and PKRi_PortalChoiceValue; an entry of the
// wrong type is left out); 1 (the user cancelled) and 2 (ended in another
// way) give Cancelled. Anything else fails with kResponseUnreadable, or
// with the message of a URI that gives no local path.
DialogResult PKRi_ReadResponse(const PortalDbus& dbus, DBusMessage* response,
                               const LinuxDialog& dialog,
                               PathSetHandle* outPaths);

#endif  // PKR_PORTAL_CALL_H_
