// Reading what the GTK chooser program writes: its first record as it
// comes in, and the answer after `ready`, good and bad. A bad answer is a
// failure with its own message, never a path.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "pkr_gtk_internal.h"
#include "pkr_gtk_messages.h"

namespace {

namespace msg = pkr_gtk_messages;

// Each field followed by its NUL.
std::string Out(std::initializer_list<std::string> fields) {
  std::string bytes;
  for (const std::string& field : fields) {
    bytes += field;
    // The NUL counts in size(), and the reader is given data() and size() together. Out({"ready"})
    // is 6 bytes, and Out({""}) is one NUL, an empty field.
    bytes += '\0';
  }
  return bytes;
}

// Incomplete means that the bytes so far could still grow into a first record, unreadable that no
// further bytes can make them one. "rea" may yet become "ready", and "ready" itself waits for its
// NUL, while "readyy" is settled at once. The words "unable" and "failed" need a second field,
// judged as it arrives: after "unable", "no-d" can become "no-display", but "x" starts no known
// reason.
TEST(GtkStart, TheFirstRecordIsReadAsItComesIn) {
  struct Case {
    std::string bytes;
    GtkStart start;
    // It counts each field with its NUL and stops before whatever follows, so it tells where the
    // answer starts: "unable" and "no-gtk" take 7 + 7 = 14 bytes, and "ready" takes 6 whether or
    // not "chosen" comes after it.
    size_t length;  // the record's, when whole
  } cases[] = {
      {"", kGtkStartIncomplete, 0},
      {"rea", kGtkStartIncomplete, 0},
      {"ready", kGtkStartIncomplete, 0},
      {Out({"ready"}), kGtkStartReady, 6},
      {Out({"ready", "chosen"}), kGtkStartReady, 6},
      {Out({"ready"}) + "cho", kGtkStartReady, 6},
      {Out({"unable"}), kGtkStartIncomplete, 0},
      {Out({"unable"}) + "no-d", kGtkStartIncomplete, 0},
      {Out({"unable", "no-gtk"}), kGtkStartNoGtk, 14},
      {Out({"unable", "no-display"}), kGtkStartNoDisplay, 18},
      {Out({"failed"}) + "bad", kGtkStartIncomplete, 0},
      {Out({"failed", "bad-request"}), kGtkStartBadRequest, 19},
      // Not what the program writes first: no need to wait for more.
      {"hello", kGtkStartUnreadable, 0},
      {"readyy", kGtkStartUnreadable, 0},
      {Out({""}), kGtkStartUnreadable, 0},
      {Out({"READY"}), kGtkStartUnreadable, 0},
      {Out({"chosen", "1", "/a"}), kGtkStartUnreadable, 0},
      {Out({"cancelled"}), kGtkStartUnreadable, 0},
      {Out({"unable"}) + "x", kGtkStartUnreadable, 0},
      {Out({"unable", "no-gtk3"}), kGtkStartUnreadable, 0},
      {Out({"failed", "not-local"}), kGtkStartUnreadable, 0},
  };
  for (const Case& c : cases) {
    // An unlikely length to start with, so that a whole record whose length was left unwritten
    // shows up as a mismatch.
    size_t length = 12345;
    EXPECT_EQ(PKRi_ReadGtkStart(c.bytes.data(), c.bytes.size(), &length),
              c.start)
        << c.bytes;
    if (c.start != kGtkStartIncomplete && c.start != kGtkStartUnreadable) {
      EXPECT_EQ(length, c.length) << c.bytes;
    }
  }
  size_t length;
  // No bytes may also come as a null pointer with size 0; the empty string in the table passes a
  // pointer that is not null.
  EXPECT_EQ(PKRi_ReadGtkStart(nullptr, 0, &length), kGtkStartIncomplete);
}

std::vector<std::string> Paths(const PathSetHandle& list) {
  // The copies outlive PKRi_FreePathList and compare by text, where the raw pointers would compare
  // by address. With a count of 0 the range is empty, even when paths is null.
  return std::vector<std::string>(list.paths, list.paths + list.count);
}

// An open dialog of one file or several, with nothing further.
LinuxDialog OpenDialog(bool multiple) {
  // Its chosen pointer stays null, and that is what makes the reader take the last counted path as
  // the end of the answer. With a LinuxChosen set it wants the details too.
  LinuxDialog dialog{};
  dialog.multiple = multiple;
  return dialog;
}

// The count and the paths after it must agree, and the paths come back in the order written: "/b"
// stays before "/a". A count of 0 is good only where several may be chosen; the next test has it
// fail for one file.
TEST(GtkAnswer, GoodAnswers) {
  struct Case {
    std::string bytes;
    bool multiple;
    DialogResult result;
    std::vector<std::string> paths;
  } cases[] = {
      {Out({"cancelled"}), false, Cancelled, {}},
      {Out({"cancelled"}), true, Cancelled, {}},
      {Out({"chosen", "1", "/home/ana/my caf\xC3\xA9.png"}),
       false,
       Chosen,
       {"/home/ana/my caf\xC3\xA9.png"}},
      {Out({"chosen", "1", "/"}), true, Chosen, {"/"}},
      {Out({"chosen", "3", "/b", "/a", "/c d/e"}),
       true,
       Chosen,
       {"/b", "/a", "/c d/e"}},
      // A multiple choice of nothing, as the portal may give it.
      {Out({"chosen", "0"}), true, Chosen, {}},
  };
  for (const Case& c : cases) {
    PathSetHandle list{};
    EXPECT_EQ(PKRi_ReadGtkAnswer(c.bytes.data(), c.bytes.size(),
                                 OpenDialog(c.multiple), &list),
              c.result)
        << c.bytes;
    EXPECT_EQ(Paths(list), c.paths) << c.bytes;
    PKRi_FreePathList(&list);
  }
}

// The shape of the whole list is judged before the encoding of its names, so "/\xFF" followed by
// the relative "b" is unreadable, not kNotUtf8. A count within 32 bits is still measured against
// the output: 4000000000 fits, yet only one path follows it. No bytes at all get kEndedEarly, and
// "bad-request" is a reason for the first record only, so here it is unreadable.
TEST(GtkAnswer, BadAnswersFailWithTheirOwnMessages) {
  const char* unreadable = msg::kAnswerUnreadable;
  struct Case {
    const char* what;
    std::string bytes;
    bool multiple;
    const char* message;
  } cases[] = {
      {"no answer", "", false, msg::kEndedEarly},
      {"a word cut short", "cancel", false, unreadable},
      {"an unknown word", Out({"accepted"}), false, unreadable},
      {"ready again", Out({"ready"}), false, unreadable},
      {"more after cancelled", Out({"cancelled", "x"}), false, unreadable},
      {"no count", Out({"chosen"}), true, unreadable},
      {"an empty count", Out({"chosen", "", "/a"}), true, unreadable},
      {"a count with a leading zero", Out({"chosen", "01", "/a"}), false,
       unreadable},
      {"a count with a sign", Out({"chosen", "+1", "/a"}), false, unreadable},
      {"a count with a space", Out({"chosen", " 1", "/a"}), false, unreadable},
      {"a count past 32 bits", Out({"chosen", "4294967296", "/a"}), true,
       unreadable},
      {"a count of eleven digits", Out({"chosen", "12345678901", "/a"}), true,
       unreadable},
      {"fewer paths than counted", Out({"chosen", "2", "/a"}), true,
       unreadable},
      {"a count far past the output", Out({"chosen", "4000000000", "/a"}), true,
       unreadable},
      {"more paths than counted", Out({"chosen", "1", "/a", "/b"}), true,
       unreadable},
      {"two paths for one file", Out({"chosen", "2", "/a", "/b"}), false,
       unreadable},
      {"no path for one file", Out({"chosen", "0"}), false, unreadable},
      {"a path cut short", Out({"chosen", "1"}) + "/a", false, unreadable},
      {"a relative path", Out({"chosen", "1", "a/b"}), false, unreadable},
      {"an empty path", Out({"chosen", "1", ""}), false, unreadable},
      {"a file name that is not UTF-8", Out({"chosen", "1", "/tmp/\xFF.txt"}),
       false, msg::kNotUtf8},
      {"one of several not UTF-8", Out({"chosen", "3", "/a", "/b\xC3(", "/c"}),
       true, msg::kNotUtf8},
      {"a broken list before a name that is not UTF-8",
       Out({"chosen", "2", "/\xFF", "b"}), true, unreadable},
      {"not a local file", Out({"failed", "not-local"}), false, msg::kNotLocal},
      {"a failure said before ready", Out({"failed", "bad-request"}), false,
       unreadable},
      {"an unknown failure", Out({"failed", "crashed"}), false, unreadable},
      {"more after a failure", Out({"failed", "not-local", "x"}), false,
       unreadable},
      {"a failure without a reason", Out({"failed"}), false, unreadable},
  };
  for (const Case& c : cases) {
    PathSetHandle list{};
    EXPECT_EQ(PKRi_ReadGtkAnswer(c.bytes.data(), c.bytes.size(),
                                 OpenDialog(c.multiple), &list),
              Failed)
        << c.what;
    // Both sides are C strings, so this compares addresses: the recorded error must be the message
    // constant itself, and a copy with the same text would fail.
    EXPECT_EQ(PKR_GetError(), c.message) << c.what;
    // A failure hands over no paths, even when some were good, as "/a" and "/c" around a bad name.
    // That is why nothing is freed here.
    EXPECT_EQ(list.paths, nullptr) << c.what;
    EXPECT_EQ(list.count, 0u) << c.what;
  }
}

// A dialog with two filters, a check box and a list, whose details are
// asked for.
struct DetailsDialog {
  // The indexes an answer may name follow from these two: 0 and 1 are the caller's filters and 2
  // is the "All files" that the request adds after them, which is reported as PKR_NO_FILTER_INDEX.
  FilterItem filters[2] = {{"Images", "png"}, {"Text", "txt"}};
  DialogChoiceItem items[3] = {
      {"utf8", "UTF-8"}, {"latin1", "Latin-1"}, {"caf\xC3\xA9", "Caf\xC3\xA9"}};
  // A choice without items is a check box, whose value is 1 or 0; one with items has the index of
  // an item as its value. The last number is the initial value: header starts checked, encoding at
  // "utf8".
  DialogChoice choices[2] = {{"header", "Header", nullptr, 0, 1},
                             {"encoding", "Encoding", items, 3, 0}};
  DialogExtras extras{0, nullptr, PKR_NO_FILTER_INDEX, choices, 2};
  uint32_t values[2] = {1, 0};  // preset to the initial values
  // The pointers here and in the constructor lead into the object itself. A copy of a
  // DetailsDialog would still have its answers written into the first object's values, so each
  // case makes its own in place.
  LinuxChosen chosen{PKR_NO_FILTER_INDEX, values};
  LinuxDialog dialog{};

  DetailsDialog() {
    dialog.method = kSaveFile;
    dialog.filterList = filters;
    dialog.filterCount = 2;
    dialog.extras = &extras;
    dialog.chosen = &chosen;
  }
};

// "chosen" with one path, then these fields.
std::string ChosenWith(std::initializer_list<std::string> details) {
  std::string bytes = Out({"chosen", "1", "/tmp/a.csv"});
  // The count of 1 ends the paths, so the reader takes the first of these fields as the start of
  // the details and not as a second path.
  return bytes + Out(details);
}

// Choices are matched by id, not by position: the third case names encoding before header. "true"
// and "false" become 1 and 0, and an item's id becomes its index, so "caf\xC3\xA9" gives 2.
TEST(GtkAnswer, TheDetailsAskedForComeBack) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t filterIndex;
    uint32_t header, encoding;
  } cases[] = {
      {"the first filter, as set up",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice",
                   "encoding", "utf8"}),
       0, 1, 0},
      {"the second filter, both changed",
       ChosenWith({"filter", "1", "choice", "header", "false", "choice",
                   "encoding", "caf\xC3\xA9"}),
       1, 0, 2},
      {"All files, the program's last filter",
       ChosenWith({"filter", "2", "choice", "encoding", "latin1", "choice",
                   "header", "true"}),
       PKR_NO_FILTER_INDEX, 1, 1},
      {"no filter current",
       ChosenWith({"filter", "none", "choice", "header", "false", "choice",
                   "encoding", "utf8"}),
       PKR_NO_FILTER_INDEX, 0, 0},
  };
  for (const Case& c : cases) {
    // A new dialog puts the values back to 1 and 0, so no case can pass on what the one before it
    // wrote.
    DetailsDialog d;
    d.chosen.filterIndex = 7;  // shows that it is written
    PathSetHandle list{};
    ASSERT_EQ(
        PKRi_ReadGtkAnswer(c.bytes.data(), c.bytes.size(), d.dialog, &list),
        Chosen)
        << c.what << ": " << PKR_GetError();
    EXPECT_EQ(Paths(list), std::vector<std::string>{"/tmp/a.csv"}) << c.what;
    EXPECT_EQ(d.chosen.filterIndex, c.filterIndex) << c.what;
    EXPECT_EQ(d.values[0], c.header) << c.what;
    EXPECT_EQ(d.values[1], c.encoding) << c.what;
    PKRi_FreePathList(&list);
  }
}

TEST(GtkAnswer, DetailsOfAFolderDialogOrWithoutChoices) {
  // A folder dialog has no filters: only "none" is one it has.
  LinuxChosen chosen{7, nullptr};
  LinuxDialog folder{};
  folder.directory = true;
  // No extras are set, so there are no choices and the null values are enough; the chosen pointer
  // alone makes the reader want the filter field.
  folder.chosen = &chosen;
  std::string bytes = Out({"chosen", "1", "/srv", "filter", "none"});
  PathSetHandle list{};
  ASSERT_EQ(PKRi_ReadGtkAnswer(bytes.data(), bytes.size(), folder, &list),
            Chosen);
  EXPECT_EQ(chosen.filterIndex, PKR_NO_FILTER_INDEX);
  PKRi_FreePathList(&list);
  bytes = Out({"chosen", "1", "/srv", "filter", "0"});
  // Even 0 is past the end for a folder dialog, whose request carries no filters.
  EXPECT_EQ(PKRi_ReadGtkAnswer(bytes.data(), bytes.size(), folder, &list),
            Failed);
  EXPECT_EQ(PKR_GetError(), msg::kBadFilter);
}

// Fields in the wrong place make the answer unreadable; fields in the right place with wrong
// content get the message for that content. Filter 3 is the first past All files at 2. Everything
// has to be checked before anything is written: in "a choice twice" the filter and both choices
// are good until the second header, and still nothing may change.
TEST(GtkAnswer, BadDetailsFailWithTheirOwnMessagesAndWriteNothing) {
  const char* unreadable = msg::kAnswerUnreadable;
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"no details", Out({"chosen", "1", "/tmp/a.csv"}), unreadable},
      {"choices without the filter",
       ChosenWith({"choice", "header", "true", "choice", "encoding", "utf8"}),
       unreadable},
      {"a filter without its index", ChosenWith({"filter"}), unreadable},
      {"a filter past All files",
       ChosenWith({"filter", "3", "choice", "header", "true", "choice",
                   "encoding", "utf8"}),
       msg::kBadFilter},
      {"a filter far past",
       ChosenWith({"filter", "4294967295", "choice", "header", "true", "choice",
                   "encoding", "utf8"}),
       msg::kBadFilter},
      {"a filter with a leading zero",
       ChosenWith({"filter", "01", "choice", "header", "true", "choice",
                   "encoding", "utf8"}),
       msg::kBadFilter},
      {"a filter by name",
       ChosenWith({"filter", "Images", "choice", "header", "true", "choice",
                   "encoding", "utf8"}),
       msg::kBadFilter},
      {"an unknown choice",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice",
                   "encoding", "utf8", "choice", "footer", "true"}),
       msg::kUnknownChoice},
      {"a choice id that differs in case",
       ChosenWith({"filter", "0", "choice", "Header", "true", "choice",
                   "encoding", "utf8"}),
       msg::kUnknownChoice},
      {"a list's item id as a choice",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice", "utf8",
                   "utf8"}),
       msg::kUnknownChoice},
      {"a choice twice",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice",
                   "encoding", "utf8", "choice", "header", "false"}),
       msg::kRepeatedChoice},
      {"a choice missing",
       ChosenWith({"filter", "0", "choice", "encoding", "utf8"}),
       msg::kMissingChoice},
      {"no choices at all", ChosenWith({"filter", "0"}), msg::kMissingChoice},
      {"a check box neither true nor false",
       ChosenWith({"filter", "0", "choice", "header", "1", "choice", "encoding",
                   "utf8"}),
       msg::kBadChoiceValue},
      {"a check box TRUE",
       ChosenWith({"filter", "0", "choice", "header", "TRUE", "choice",
                   "encoding", "utf8"}),
       msg::kBadChoiceValue},
      {"a check box with an empty value",
       ChosenWith({"filter", "0", "choice", "header", "", "choice", "encoding",
                   "utf8"}),
       msg::kBadChoiceValue},
      {"an item not in the list",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice",
                   "encoding", "ascii"}),
       msg::kBadChoiceValue},
      {"an item's label instead of its id",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice",
                   "encoding", "UTF-8"}),
       msg::kBadChoiceValue},
      {"true for a list",
       ChosenWith({"filter", "0", "choice", "header", "true", "choice",
                   "encoding", "true"}),
       msg::kBadChoiceValue},
      {"a choice without its value",
       ChosenWith(
           {"filter", "0", "choice", "header", "true", "choice", "encoding"}),
       unreadable},
      {"a value cut short",
       ChosenWith(
           {"filter", "0", "choice", "header", "true", "choice", "encoding"}) +
           "utf",
       unreadable},
      {"another word among the choices",
       ChosenWith({"filter", "0", "choice", "header", "true", "option",
                   "encoding", "utf8"}),
       unreadable},
      {"the filter twice",
       ChosenWith({"filter", "0", "filter", "1", "choice", "header", "true",
                   "choice", "encoding", "utf8"}),
       unreadable},
      // The details decide before a file name that is not UTF-8 does.
      {"bad details after a name that is not UTF-8",
       Out({"chosen", "1", "/tmp/\xFF", "filter", "9"}), msg::kBadFilter},
  };
  for (const Case& c : cases) {
    DetailsDialog d;
    // 7 is no index this dialog has, so a filter index written before the failure shows up below.
    d.chosen.filterIndex = 7;
    PathSetHandle list{};
    EXPECT_EQ(
        PKRi_ReadGtkAnswer(c.bytes.data(), c.bytes.size(), d.dialog, &list),
        Failed)
        << c.what;
    EXPECT_EQ(PKR_GetError(), c.message) << c.what;
    EXPECT_EQ(list.paths, nullptr) << c.what;
    EXPECT_EQ(d.chosen.filterIndex, 7u) << c.what;
    EXPECT_EQ(d.values[0], 1u) << c.what;
    EXPECT_EQ(d.values[1], 0u) << c.what;
  }
  // Details that were not asked for are no part of the answer.
  std::string bytes = ChosenWith({"filter", "0"});
  PathSetHandle list{};
  EXPECT_EQ(
      PKRi_ReadGtkAnswer(bytes.data(), bytes.size(), OpenDialog(false), &list),
      Failed);
  EXPECT_EQ(PKR_GetError(), unreadable);
}

TEST(GtkMessages, AreSentencesAndReasonsAreAFewWords) {
  for (const char* a : msg::kAll) {
    std::string text(a);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '.') << text;
    EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << text;
    int same = 0;
    // text is a std::string, so this compares text, and each message meets itself once. A sum of 1
    // therefore means that no other message reads the same.
    for (const char* b : msg::kAll) same += text == b;
    EXPECT_EQ(same, 1) << text;
  }
  // A reason follows "gtk: " inside the chain's sentence.
  for (const char* a : msg::kAllUnable) {
    std::string text(a);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.') << text;
    // The chain's sentence has its own colons and final period, as in "No file dialog could be
    // shown: portal: no session bus.", so such marks in a reason would blur where it starts and
    // ends.
    EXPECT_EQ(text.find_first_of(";:"), std::string::npos) << text;
    int same = 0;
    for (const char* b : msg::kAllUnable) same += text == b;
    EXPECT_EQ(same, 1) << text;
  }
}

}  // namespace
