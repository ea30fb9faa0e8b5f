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
    bytes += '\0';
  }
  return bytes;
}

TEST(GtkStart, TheFirstRecordIsReadAsItComesIn) {
  struct Case {
    std::string bytes;
    GtkStart start;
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
    size_t length = 12345;
    EXPECT_EQ(PKRi_ReadGtkStart(c.bytes.data(), c.bytes.size(), &length),
              c.start)
        << c.bytes;
    if (c.start != kGtkStartIncomplete && c.start != kGtkStartUnreadable) {
      EXPECT_EQ(length, c.length) << c.bytes;
    }
  }
  size_t length;
  EXPECT_EQ(PKRi_ReadGtkStart(nullptr, 0, &length), kGtkStartIncomplete);
}

std::vector<std::string> Paths(const PathSetHandle& list) {
  return std::vector<std::string>(list.paths, list.paths + list.count);
}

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
    EXPECT_EQ(
        PKRi_ReadGtkAnswer(c.bytes.data(), c.bytes.size(), c.multiple, &list),
        c.result)
        << c.bytes;
    EXPECT_EQ(Paths(list), c.paths) << c.bytes;
    PKRi_FreePathList(&list);
  }
}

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
    EXPECT_EQ(
        PKRi_ReadGtkAnswer(c.bytes.data(), c.bytes.size(), c.multiple, &list),
        Failed)
        << c.what;
    EXPECT_EQ(PKR_GetError(), c.message) << c.what;
    EXPECT_EQ(list.paths, nullptr) << c.what;
    EXPECT_EQ(list.count, 0u) << c.what;
  }
}

TEST(GtkMessages, AreSentencesAndReasonsAreAFewWords) {
  for (const char* a : msg::kAll) {
    std::string text(a);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '.') << text;
    EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << text;
    int same = 0;
    for (const char* b : msg::kAll) same += text == b;
    EXPECT_EQ(same, 1) << text;
  }
  // A reason follows "gtk: " inside the chain's sentence.
  for (const char* a : msg::kAllUnable) {
    std::string text(a);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_EQ(text.find_first_of(";:"), std::string::npos) << text;
    int same = 0;
    for (const char* b : msg::kAllUnable) same += text == b;
    EXPECT_EQ(same, 1) << text;
  }
}

}  // namespace
