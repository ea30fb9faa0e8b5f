// Loading libdbus into the function table.
#include <gtest/gtest.h>

#include "pkr_portal_dbus.h"

namespace {

// A load succeeds only when every entry of the table was found.
TEST(LoadDbusTable, LoadsTheRealLibraryAndRefusesOthers) {
  struct Case {
    const char* library;
    bool loads;
  };
  const Case cases[] = {
      {kLibdbusName, true},
      {"libdbus-that-is-not-there.so.3", false},
      {"libm.so.6", false},  // there, but without the functions
  };
  for (const Case& c : cases) {
    PortalDbus table{};
    EXPECT_EQ(PKRi_LoadDbusTable(c.library, &table), c.loads) << c.library;
  }
}

}  // namespace
