// The backend's growable text and its well-formed UTF-8 copies.
#include <gtest/gtest.h>

#include <string>

#include "pkr_linux_internal.h"
#include "pkr_linux_messages.h"
#include "pkr_utf8.h"

namespace {

// The input is passed as a C string, so it counts only up to its first NUL. Even for "" the append
// has to leave a block, because the terminator is read from it.
std::string WellFormed(const std::string& input) {
  LinuxText text{};
  EXPECT_TRUE(PKRi_AppendWellFormedUtf8(&text, input.c_str()));
  std::string result(text.data, text.length);
  EXPECT_EQ(text.data[text.length], '\0');
  PKRi_TextFree(&text);
  return result;
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(WellFormedUtf8, KeepsWellFormedText) {
  // The last three are edges of the valid ranges: U+FFFF, U+10FFFF, and U+D7FF just below the
  // surrogates.
  for (const char* text :
       {"", "report.csv", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
    EXPECT_EQ(WellFormed(text), text);
    EXPECT_TRUE(PKRi_IsUtf8(text, strlen(text))) << text;
  }
}

TEST(WellFormedUtf8, ReplacesEachMaximalIllFormedPartOnce) {
  struct Case {
    const char* input;
    std::string expected;
  };
  // A part is the longest start of a sequence that could still have become valid. E2 82 is such a
  // start and gives one replacement. E0 cannot be followed by 80, so E0 80 80 falls into three
  // parts.
  const Case cases[] = {
      {"\x80", kFffd},                          // a lone continuation
      {"a\xC3", "a" + kFffd},                   // cut before the end
      {"\xC0\xAF", kFffd + kFffd},              // overlong: two parts
      {"\xE0\x80\x80", kFffd + kFffd + kFffd},  // overlong three bytes
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},  // a surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"\xE2\x82", kFffd},                                  // one cut sequence
      {"\xE2\x82x", kFffd + "x"},
      {"\xF0\x9F\x98", kFffd},
      {"\xFF\xFE", kFffd + kFffd},
      {"ok\xE2\x82\xACok\xC3", "ok\xE2\x82\xACok" + kFffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(WellFormed(c.input), c.expected);
    // The check and the conversion must agree: text that needs a replacement is not UTF-8.
    EXPECT_FALSE(PKRi_IsUtf8(c.input, strlen(c.input)));
  }
}

TEST(LinuxText, GrowsAndHandsItsBlockOver) {
  LinuxText text{};
  std::string expected;
  // Two hundred appends of three bytes build the text up in small steps, so its contents must
  // survive each growth of the block.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(PKRi_TextAppendString(&text, "abc"));
    expected += "abc";
  }
  ASSERT_TRUE(PKRi_TextAppendChar(&text, '!'));
  expected += '!';
  // The block now belongs to the caller. The text is left empty and can be released again, as
  // below.
  char* block = PKRi_TextRelease(&text);
  EXPECT_EQ(std::string(block), expected);
  EXPECT_EQ(text.data, nullptr);
  PKRi_Free(block);
  // An empty text hands over an empty string, not null.
  char* empty = PKRi_TextRelease(&text);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  PKRi_Free(empty);
}

TEST(Messages, AreSentencesAndDistinct) {
  const auto& all = pkr_linux_messages::kAll;
  for (const char* a : all) {
    std::string text(a);
    // back() and text[0] need at least one character, so an empty message ends the test here.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '.') << text;
    EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << text;
    int same = 0;
    // This compares contents, not pointers. Each message meets itself once, so a count of 1 means
    // no other entry has the same text.
    for (const char* b : all) same += text == b;
    EXPECT_EQ(same, 1) << text;
  }
}

}  // namespace
