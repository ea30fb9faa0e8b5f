// UTF-8 to UTF-16 and back, as the backend copies texts.

#include <cstring>

#include "test_support.h"

namespace {

using ConversionTest = SimTest;

// Takes the copy into a string of its own before PKRi_Free, so the caller never owns backend
// memory. The string ends at the first zero unit.
std::u16string Wide(const char* text) {
  WCHAR* copy = nullptr;
  EXPECT_EQ(PKRi_Utf8ToWide(text, &copy), Chosen);
  std::u16string result(copy);
  PKRi_Free(copy);
  return result;
}

std::string Narrow(const char16_t* text) {
  char* copy = nullptr;
  EXPECT_EQ(PKRi_WideToUtf8(text, &copy), Chosen);
  std::string result(copy);
  PKRi_Free(copy);
  return result;
}

TEST_F(ConversionTest, TextsRoundTrip) {
  const char* const texts[] = {
      "",  // one unit: the terminator
      "plain",
      "C:\\Users\\Public\\caf\xC3\xA9.txt",  // é
      "\xE2\x82\xAC and \xE4\xB8\xAD",       // € and 中
      "\xF0\x9F\x93\x81 folder",             // U+1F4C1, a surrogate pair
  };
  // The temporary from Wide lives until the whole expression ends, so its c_str() stays valid
  // while Narrow reads it.
  for (const char* text : texts) {
    EXPECT_EQ(Narrow(Wide(text).c_str()), text) << text;
  }
  EXPECT_EQ(Wide("\xF0\x9F\x93\x81").size(), 2u);
}

TEST_F(ConversionTest, EmptyTextsCopyTheTerminatorAlone) {
  WCHAR* wide = nullptr;
  ASSERT_EQ(PKRi_Utf8ToWide("", &wide), Chosen);
  EXPECT_EQ(wide[0], 0);
  PKRi_Free(wide);
  char* narrow = nullptr;
  ASSERT_EQ(PKRi_WideToUtf8(u"", &narrow), Chosen);
  EXPECT_EQ(narrow[0], '\0');
  PKRi_Free(narrow);
  // One allocation each, of one unit.
  EXPECT_EQ(sim::AllocationCount(sim::Heap::Backend), 2);
}

TEST_F(ConversionTest, IllFormedInputBecomesReplacementCharacters) {
  // The literal is split because a hex escape takes every hex digit after it: "\xFFb" would be one
  // escape, not a byte and a letter.
  EXPECT_EQ(Wide("a\xFF"
                 "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Wide("\xC3"), u"\uFFFD");                      // truncated
  // These three bytes would spell U+D800, which UTF-8 does not allow, so each byte gives its own
  // U+FFFD.
  EXPECT_EQ(Wide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(Narrow(lone), "x\xEF\xBF\xBDy");
}

TEST_F(ConversionTest, AllocationFailureLeavesTheVariableUntouched) {
  WCHAR canaryWide[] = u"canary";
  WCHAR* wide = canaryWide;
  sim::FailAllocation(sim::Heap::Backend, 1);
  EXPECT_EQ(PKRi_Utf8ToWide("text", &wide), Failed);
  EXPECT_EQ(wide, canaryWide);
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");

  char canary[] = "canary";
  char* narrow = canary;
  // The count runs on from the failure above, which was attempt 1, so this conversion's single
  // allocation is attempt 2.
  sim::FailAllocation(sim::Heap::Backend, 2);
  EXPECT_EQ(PKRi_WideToUtf8(u"text", &narrow), Failed);
  EXPECT_EQ(narrow, canary);
}

}  // namespace
