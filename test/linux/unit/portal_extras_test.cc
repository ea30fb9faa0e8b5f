// The portal's results for the further settings matched to the dialog's
// own: the current filter by its name and patterns exactly as sent, each
// choice's value by its id and its item ids; whatever is not exactly ours
// changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "pkr_portal_internal.h"

namespace {

// The third name holds a byte that is not UTF-8, so what is sent for it differs from what is
// stored here. The fourth repeats the first, so a search that ran on to the last match would give
// 3 where the table expects 0.
const FilterItem kFilters[] = {
    {"Images", "png,jpg"},
    {"Text \xC3\xA9", "txt"},
    {"bad \xFF name", "md"},
    {"Images", "png,jpg"},  // a second of the same: the first is found
};

// The list pointer refers to the static array, so the returned copy stays valid. `directory` is
// left false by the zero initialisation.
LinuxDialog OpenDialog() {
  LinuxDialog dialog{};
  dialog.method = kOpenFile;
  dialog.filterList = kFilters;
  dialog.filterCount = sizeof kFilters / sizeof kFilters[0];
  return dialog;
}

struct FilterCase {
  const char* name;
  std::vector<PortalPattern> patterns;
  uint32_t index;
};

TEST(PortalFilterIndex, IsTheFilterSentByNameAndPatterns) {
  const uint32_t kNone = PKR_NO_FILTER_INDEX;
  // The rows that expect kNone miss in different ways: the raw byte instead of its replacement, an
  // unknown name, another letter case, swapped, missing or extra patterns, a first pattern field
  // of 1, a pattern without its letter sets, or no patterns.
  const FilterCase cases[] = {
      {"Images", {{0, "*.[pP][nN][gG]"}, {0, "*.[jJ][pP][gG]"}}, 0},
      {"Text \xC3\xA9", {{0, "*.[tT][xX][tT]"}}, 1},
      // Sent made well-formed, and matched so.
      {"bad \xEF\xBF\xBD name", {{0, "*.[mM][dD]"}}, 2},
      {"bad \xFF name", {{0, "*.[mM][dD]"}}, kNone},
      {"All files", {{0, "*"}}, kNone},
      {"images", {{0, "*.[pP][nN][gG]"}, {0, "*.[jJ][pP][gG]"}}, kNone},
      {"Images", {{0, "*.[jJ][pP][gG]"}, {0, "*.[pP][nN][gG]"}}, kNone},
      {"Images", {{0, "*.[pP][nN][gG]"}}, kNone},
      {"Images",
       {{0, "*.[pP][nN][gG]"}, {0, "*.[jJ][pP][gG]"}, {0, "*"}},
       kNone},
      {"Images", {{1, "*.[pP][nN][gG]"}, {0, "*.[jJ][pP][gG]"}}, kNone},
      {"Text \xC3\xA9", {{0, "*.txt"}}, kNone},
      {"Text \xC3\xA9", {}, kNone},
      {"", {}, kNone},
  };
  for (const FilterCase& c : cases) {
    LinuxDialog dialog = OpenDialog();
    // For an empty vector the count is 0 and data() may be null, so the pattern pointer must not
    // be read then.
    PortalFilter filter{c.name, c.patterns.data(),
                        static_cast<uint32_t>(c.patterns.size())};
    // 7 is past the four filters, so a call that left the index unwritten would fail the rows that
    // expect 0, 1 or 2.
    uint32_t index = 7;
    // A filter that matches nothing is no failure: the call still returns Chosen.
    EXPECT_EQ(PKRi_PortalFilterIndex(dialog, filter, &index), Chosen);
    EXPECT_EQ(index, c.index) << c.name << " " << c.patterns.size();
  }
}

TEST(PortalFilterIndex, AFolderDialogHasNone) {
  LinuxDialog dialog = OpenDialog();
  dialog.directory = true;
  const PortalPattern patterns[] = {{0, "*.[tT][xX][tT]"}};
  // 0 is a real filter's index, so the "none" expected below has to be written by the call.
  uint32_t index = 0;
  EXPECT_EQ(
      PKRi_PortalFilterIndex(dialog, {"Text \xC3\xA9", patterns, 1}, &index),
      Chosen);
  EXPECT_EQ(index, PKR_NO_FILTER_INDEX);
  // A save dialog's `directory` means nothing.
  dialog.method = kSaveFile;
  EXPECT_EQ(
      PKRi_PortalFilterIndex(dialog, {"Text \xC3\xA9", patterns, 1}, &index),
      Chosen);
  EXPECT_EQ(index, 1u);
}

const DialogChoiceItem kEncodings[] = {
    {"utf8", "UTF-8"}, {"latin1", "Latin-1"}, {"k\xFF", "broken"}};
// The last number is 0 or 1 for a choice without items and an index into the items for one with
// them, so the 1 of "encoding" means "latin1". The id "\xC3" is a cut sequence and is matched as
// U+FFFD.
const DialogChoice kChoices[] = {
    {"header", "First row as header", nullptr, 0, 1},
    {"bom", "Byte order mark", nullptr, 0, 0},
    {"encoding", "Encoding", kEncodings, 3, 1},
    {"\xC3", "cut", nullptr, 0, 0},
};

TEST(PortalChoiceInitial, IsTrueFalseOrTheItemId) {
  EXPECT_STREQ(PKRi_PortalChoiceInitial(kChoices[0]), "true");
  EXPECT_STREQ(PKRi_PortalChoiceInitial(kChoices[1]), "false");
  EXPECT_STREQ(PKRi_PortalChoiceInitial(kChoices[2]), "latin1");
}

struct ValueCase {
  const char* id;
  const char* value;
  uint32_t expected[4];  // every choice's value afterwards
};

TEST(PortalChoiceValue, TakesOnlyWhatIsExactlyOurs) {
  const ValueCase cases[] = {
      {"header", "false", {0, 0, 1, 0}},
      {"bom", "true", {1, 1, 1, 0}},
      {"encoding", "utf8", {1, 0, 0, 0}},
      {"encoding", "k\xEF\xBF\xBD", {1, 0, 2, 0}},
      {"\xEF\xBF\xBD", "true", {1, 0, 1, 1}},
      // Nothing changes:
      {"header", "yes", {1, 0, 1, 0}},
      {"header", "TRUE", {1, 0, 1, 0}},
      {"header", "", {1, 0, 1, 0}},
      {"bom", "1", {1, 0, 1, 0}},
      {"encoding", "UTF-8", {1, 0, 1, 0}},
      {"encoding", "k\xFF", {1, 0, 1, 0}},
      {"encoding", "", {1, 0, 1, 0}},
      {"Encoding", "utf8", {1, 0, 1, 0}},
      {"other", "true", {1, 0, 1, 0}},
      {"", "true", {1, 0, 1, 0}},
      {"\xC3", "true", {1, 0, 1, 0}},
  };
  DialogExtras extras{};
  extras.choices = kChoices;
  extras.choiceCount = 4;
  for (const ValueCase& c : cases) {
    // These are the initial values in kChoices, set afresh for each row so that no row sees
    // another's change. "encoding" with "utf8" turns {1, 0, 1, 0} into {1, 0, 0, 0}.
    uint32_t values[4] = {1, 0, 1, 0};
    LinuxChosen chosen{PKR_NO_FILTER_INDEX, values};
    // The values are written through the pointer in `chosen`. An unknown id or value also returns
    // Chosen.
    EXPECT_EQ(PKRi_PortalChoiceValue(extras, c.id, c.value, &chosen), Chosen);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(values[i], c.expected[i])
          << c.id << "=" << c.value << " #" << i;
    }
    EXPECT_EQ(chosen.filterIndex, PKR_NO_FILTER_INDEX);
  }
}

}  // namespace
