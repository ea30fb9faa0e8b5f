// The client GUID of a remembered dialog: our SHA-1 against RFC 3174's test
// vectors, and the name-based GUIDs of fixed names, which must never change
// (the Shell finds what it remembered by them).

#include <stdio.h>

#include <string>

#include "test_support.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text;
  char digit[3];
  for (size_t i = 0; i < size; ++i) {
    snprintf(digit, sizeof digit, "%02X", bytes[i]);
    text += digit;
  }
  return text;
}

std::string GuidText(const GUID& guid) {
  char text[40];
  snprintf(text, sizeof text,
           "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3,
           guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
           guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

// RFC 3174, section 7.3: each text added `repeat` times.
struct Sha1Vector {
  const char* text;
  int repeat;
  const char* digest;
};
const Sha1Vector kRfc3174[] = {
    {"abc", 1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
    {"a", 1000000, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    {"01234567012345670123456701234567"
     "01234567012345670123456701234567",
     10, "DEA356A2CDDD90C7A7ECEDC5EBB563934F460452"},
};

TEST(Sha1Test, GivesTheDigestsOfRfc3174) {
  for (const Sha1Vector& vector : kRfc3174) {
    PKRi_Sha1 sha1;
    PKRi_Sha1Start(&sha1);
    for (int i = 0; i < vector.repeat; ++i) {
      PKRi_Sha1Add(&sha1, vector.text, strlen(vector.text));
    }
    uint8_t digest[20];
    PKRi_Sha1Finish(&sha1, digest);
    EXPECT_EQ(Hex(digest, sizeof digest), vector.digest) << vector.text;
  }
}

// Lengths around the 55/56/64-byte edges of the padding (digests from
// another SHA-1), added in one piece
// and byte by byte: the digest depends on the bytes only.
TEST(Sha1Test, SplittingTheInputChangesNothing) {
  const struct {
    size_t length;
    const char* digest;  // of `length` bytes 'x'
  } kCases[] = {
      {0, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {55, "CEF734BA81A024479E09EB5A75B6DDAE62E6ABF1"},
      {56, "901305367C259952F4E7AF8323F480D59F81335B"},
      {64, "BB2FA3EE7AFB9F54C6DFB5D021F14B1FFE40C163"},
  };
  for (const auto& entry : kCases) {
    std::string text(entry.length, 'x');
    uint8_t whole[20];
    uint8_t bytewise[20];
    PKRi_Sha1 sha1;
    PKRi_Sha1Start(&sha1);
    PKRi_Sha1Add(&sha1, text.data(), text.size());
    PKRi_Sha1Finish(&sha1, whole);
    PKRi_Sha1Start(&sha1);
    for (char c : text) PKRi_Sha1Add(&sha1, &c, 1);
    PKRi_Sha1Finish(&sha1, bytewise);
    EXPECT_EQ(Hex(whole, 20), entry.digest) << entry.length;
    EXPECT_EQ(Hex(bytewise, 20), entry.digest) << entry.length;
  }
}

// Computed once, elsewhere, from the derivation (version 5 in our namespace
// 6e5d1f3a-8c2b-4f7e-9a41-3d2c7b9e0f15); fixed here for good.
TEST(NameGuidTest, FixedNamesGiveFixedGuids) {
  const struct {
    const char* name;
    const char* guid;
  } kCases[] = {
      {"export-folder", "5F72987B-9477-53AC-8B8F-395E8307C51F"},
      {"a", "B3A9085F-9D25-5965-AF7E-253153B1DC4B"},
      {"Bilder exportieren \xC3\xBC", "BE24131B-26AD-5319-9121-C877FAAC3481"},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       "86962CF9-9610-51BA-A477-6E5A40BE5E54"},
  };
  for (const auto& entry : kCases) {
    EXPECT_EQ(GuidText(PKRi_NameGuid(entry.name)), entry.guid) << entry.name;
  }
}

}  // namespace
