// What the session bus's lists of names tell of the portal's side that does
// the work: the portal (org.freedesktop.portal.Desktop) hands each dialog to
// a desktop backend, a service named under org.freedesktop.impl.portal.desktop.
// beside the portal's other services under org.freedesktop.impl.portal.

#include <string.h>

#include "pkr_portal_internal.h"

namespace {

constexpr char kImplementationPrefix[] = "org.freedesktop.impl.portal.";
constexpr char kBackendPrefix[] = "org.freedesktop.impl.portal.desktop.";

bool StartsWith(const char* text, const char* prefix, size_t length) {
  return strncmp(text, prefix, length) == 0 && text[length] != '\0';
}

}  // namespace

void PKRi_ViewPortalName(const char* name, PortalBusView* view) {
  if (StartsWith(name, kBackendPrefix, sizeof kBackendPrefix - 1)) {
    view->backend = true;
  } else if (StartsWith(name, kImplementationPrefix,
                        sizeof kImplementationPrefix - 1)) {
    view->implementation = true;
  }
}

bool PKRi_PortalLacksBackend(const PortalBusView& view) {
  return view.implementation && !view.backend;
}
