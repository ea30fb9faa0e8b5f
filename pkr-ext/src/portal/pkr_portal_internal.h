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

// --- What the bus's names tell ---------------------------------------------

// What the session bus's names (owned or activatable) show of the portal's
// implementation side.
struct PortalBusView {
  // A name under org.freedesktop.impl.portal. other than a desktop backend's
  // (the permission store, say): the bus shows that side at all.
  bool implementation;
  // A name under org.freedesktop.impl.portal.desktop.: a desktop backend.
  bool backend;
};

// Adds what one bus name tells to *view.
void PKRi_ViewPortalName(const char* name, PortalBusView* view);

// True when the bus shows the portal's implementation side but no desktop
// backend on it: the portal has nothing that could show a dialog. A bus that
// shows none of that side (a sandbox's filtering proxy, a bus with only a
// stand-in portal) tells nothing.
bool PKRi_PortalLacksBackend(const PortalBusView& view);

// --- Results ---------------------------------------------------------------

// A file:// URI as a local path, percent escapes decoded. Failed with
// kNotLocalFile for another scheme, a host other than localhost, or a query
// or fragment; with kResponseUnreadable for a broken escape or an escaped
// NUL; with kNameNotUtf8 for escapes that decode to bytes that are not
// UTF-8.
DialogResult PKRi_FileUriToPath(const char* uri, char** outPath);

// --- The further settings ---------------------------------------------------

// A choice's initial value as the portal's choices name it: "true" or
// "false" for a check box, its initial item's id for a list (not yet made
// well-formed).
const char* PKRi_PortalChoiceInitial(const DialogChoice& choice);

// A filter as the portal's results name it: (s name, a(us) patterns), each
// pattern (kind, text), kind 0 a glob.
struct PortalPattern {
  uint32_t kind;
  const char* text;
};
struct PortalFilter {
  const char* name;
  const PortalPattern* patterns;
  uint32_t patternCount;
};

// The index of the dialog's filter that `filter` is, exactly as the call
// named it (its name and its patterns, in order): the first such one. For
// "All files", anything else, or a folder dialog (which was sent no
// filters): PKR_NO_FILTER_INDEX. Failed only when out of memory.
DialogResult PKRi_PortalFilterIndex(const LinuxDialog& dialog,
                                    const PortalFilter& filter,
                                    uint32_t* outIndex);

// One (id, value) of the portal's choices, into chosen->choiceValues: a
// check box's "true" or "false", a list's item id. An id the call did not
// send, an item not in its list, any other value for a check box: nothing
// changes. Failed only when out of memory.
DialogResult PKRi_PortalChoiceValue(const DialogExtras& extras, const char* id,
                                    const char* value, LinuxChosen* chosen);

#endif  // PKR_PORTAL_INTERNAL_H_
