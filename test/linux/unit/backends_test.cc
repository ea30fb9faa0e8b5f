// What the bus's names tell of the portal's desktop backend.
#include <gtest/gtest.h>

#include <vector>

#include "pkr_portal_internal.h"

namespace {

// Feeds each list of bus names, one name at a time, through PKRi_ViewPortalName into a
// PortalBusView, then compares what PKRi_PortalLacksBackend makes of that view with the expected
// answer. True is expected only where some name shows the implementation side and none is a
// desktop backend. A list that shows neither must give false.
struct BackendCase {
  const char* what;
  std::vector<const char*> names;
  bool lacksBackend;
};

const BackendCase kCases[] = {
    {"the portal with its permission store and a backend",
     {"org.freedesktop.DBus", "org.freedesktop.portal.Desktop",
      "org.freedesktop.impl.portal.PermissionStore",
      "org.freedesktop.impl.portal.desktop.gtk"},
     false},
    {"the portal with its permission store, no backend",
     {"org.freedesktop.DBus", "org.freedesktop.portal.Desktop",
      "org.freedesktop.impl.portal.PermissionStore",
      "org.freedesktop.portal.Documents"},
     true},
    {"a backend alone", {"org.freedesktop.impl.portal.desktop.kde"}, false},
    {"a bus that shows no implementation side",
     {"org.freedesktop.DBus", "org.freedesktop.portal.Desktop"},
     false},
    {"no names at all", {}, false},
    {"a prefix without a name after it is none",
     {"org.freedesktop.impl.portal.PermissionStore",
      "org.freedesktop.impl.portal.desktop."},
     true},
    {"names that only look alike",
     {"org.freedesktop.impl.portal.PermissionStore",
      "org.freedesktop.impl.portal.desktopgtk",
      "org.freedesktop.impl.portals.desktop.gtk", ":1.7"},
     true},
    {"the implementation prefix alone is none",
     {"org.freedesktop.impl.portal."},
     false},
};

TEST(PortalBackends, JudgedFromTheBusNames) {
  for (const BackendCase& c : kCases) {
    // A fresh, zeroed view for each case: it gathers over the calls, so a backend seen in one list
    // would otherwise count in the next.
    PortalBusView view{};
    for (const char* name : c.names) PKRi_ViewPortalName(name, &view);
    EXPECT_EQ(PKRi_PortalLacksBackend(view), c.lacksBackend) << c.what;
  }
}

}  // namespace
