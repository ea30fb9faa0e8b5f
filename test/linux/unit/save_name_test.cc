// A save dialog's name and the current filter's extension: the name every
// Linux provider is given, and our chooser's name as the user changes the
// filter.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "chooser_name.h"
#include "pkr_linux_internal.h"
#include "pkr_linux_save_name.h"

namespace {

// "(unchanged)" when the name stays as it is.
std::string Given(const char* name, const FilterItem* filters, uint32_t count,
                  uint32_t current) {
  char* out = nullptr;
  EXPECT_TRUE(PKRi_SaveNameWithExtension(name, filters, count, current, &out));
  if (out == nullptr) return "(unchanged)";
  std::string text(out);
  PKRi_Free(out);
  return text;
}

TEST(SaveName, TheCurrentFiltersFirstExtensionIsAddedWhenTheNameHasNone) {
  const FilterItem filters[] = {{"CSV table", "csv,txt"},
                                {"Archive", "tar.gz"},
                                {"Odd", ",x"},
                                {"Slash", "a/b"}};
  struct Case {
    const char* name;
    uint32_t count;
    uint32_t current;
    const char* expected;
  } cases[] = {
      {"report", 4, PKR_NO_FILTER_INDEX, "report.csv"},
      {"report", 4, 0, "report.csv"},
      {"report", 4, 1, "report.tar.gz"},
      {"-report", 4, 0, "-report.csv"},
      {"my report", 4, 7, "my report.csv"},  // out of range: the first
      {"report.txt", 4, 0, "(unchanged)"},
      {"report.", 4, 0, "(unchanged)"},
      {".profile", 4, 0, "(unchanged)"},
      {"v1.2 notes", 4, 0, "(unchanged)"},
      {"report", 4, 2, "(unchanged)"},  // its first extension is empty
      {"report", 4, 3, "(unchanged)"},  // no name holds a '/'
      {"report", 0, PKR_NO_FILTER_INDEX, "(unchanged)"},
      {"", 4, 0, "(unchanged)"},
      {nullptr, 4, 0, "(unchanged)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Given(c.name, filters, c.count, c.current), c.expected)
        << (c.name != nullptr ? c.name : "null") << " " << c.current;
  }
}

// "(unchanged)" when the chooser leaves the name as it is.
std::string Followed(const ChooserRequest& request, size_t filter,
                     const char* name) {
  int outOfMemory = 1;
  char* out = chooser_name_for_filter(&request, filter, name, &outOfMemory);
  EXPECT_EQ(outOfMemory, 0);
  if (out == nullptr) return "(unchanged)";
  std::string text(out);
  free(out);
  return text;
}

TEST(SaveName, TheChoosersNameFollowsTheFilterTheUserMakesCurrent) {
  ChooserFilter filters[] = {{"CSV", nullptr, 0, "csv"},
                             {"Text", nullptr, 0, "txt"},
                             {"Archive", nullptr, 0, "tar.gz"},
                             {"Packed", nullptr, 0, "gz"},
                             {"All files", nullptr, 0, nullptr}};
  ChooserRequest request{};
  request.action = CHOOSER_SAVE;
  request.filters = filters;
  request.filterCount = 5;
  struct Case {
    size_t filter;
    const char* name;
    const char* expected;
  } cases[] = {
      {1, "report.csv", "report.txt"},
      {0, "report.TXT", "report.csv"},  // either case of ASCII letters
      {0, "report", "report.csv"},
      {1, "a.tar.gz", "a.txt"},  // the longest ending
      {3, "a.tar.gz", "a.gz"},
      {2, "a.csv", "a.tar.gz"},
      {0, "report.csv", "(unchanged)"},
      {0, "report.pdf", "(unchanged)"},  // the user's own extension
      {0, "v1.2 notes", "(unchanged)"},
      {0, ".txt", "(unchanged)"},        // nothing but the ending
      {4, "report.csv", "(unchanged)"},  // All files has none
      {5, "report.csv", "(unchanged)"},  // no such filter
      {0, "", "(unchanged)"},
      {0, nullptr, "(unchanged)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Followed(request, c.filter, c.name), c.expected)
        << (c.name != nullptr ? c.name : "null") << " " << c.filter;
  }
}

}  // namespace
