// Loading libdbus into the function table.
#include <gtest/gtest.h>

#include "pkr_portal_dbus.h"

namespace {

TEST(LoadDbusTable, FillsEveryEntryFromTheRealLibrary) {
  PortalDbus table{};
  ASSERT_TRUE(PKRi_LoadDbusTable(kLibdbusName, &table));
#define PKRI_EXPECT_ENTRY(name) EXPECT_NE(table.name, nullptr) << #name;
  PKRI_DBUS_FUNCTIONS(PKRI_EXPECT_ENTRY)
#undef PKRI_EXPECT_ENTRY
}

TEST(LoadDbusTable, FailsForAMissingLibrary) {
  PortalDbus table{};
  EXPECT_FALSE(PKRi_LoadDbusTable("libdbus-that-is-not-there.so.3", &table));
}

TEST(LoadDbusTable, FailsForALibraryWithoutTheFunctions) {
  PortalDbus table{};
  EXPECT_FALSE(PKRi_LoadDbusTable("libm.so.6", &table));
}

}  // namespace
