// How the dialog's settings become portal values, and the request's names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "pkr_linux_owner.h"
#include "pkr_portal_internal.h"

namespace {

// The text an append operation leaves, checked to be terminated.
template <class Append>
std::string Appended(Append append) {
  // Starts as all zeros, the empty text that the append functions extend. It may still have no
  // data afterwards, which counts as "".
  LinuxText text{};
  EXPECT_TRUE(append(&text));
  std::string result = text.data != nullptr ? text.data : "";
  if (text.data != nullptr) {
    // The string above was read up to the first NUL, so its size equals the length only if the
    // terminator stands right at the end.
    EXPECT_EQ(result.size(), text.length);
  }
  PKRi_TextFree(&text);
  return result;
}

std::string Pattern(const std::string& extension) {
  return Appended([&](LinuxText* t) {
    return PKRi_AppendExtensionPattern(t, extension.data(), extension.size());
  });
}

TEST(ExtensionPattern, MatchesEitherCaseOfEachLetter) {
  struct Case {
    const char* extension;
    const char* pattern;
  };
  // Each letter becomes a class of its two cases, the given one first; digits and other characters
  // stay. In "[x]" only the opening bracket needs a class: "[[]", then "[xX]", then a plain "]".
  const Case cases[] = {
      {"png", "*.[pP][nN][gG]"},
      {"JPG", "*.[Jj][Pp][Gg]"},
      {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
      {"mp3", "*.[mM][pP]3"},
      {"", "*."},
      {" jpg", "*. [jJ][pP][gG]"},  // kept as given, as on Windows
      {".png", "*..[pP][nN][gG]"},
      {"*", "*.*"},  // a wildcard stays one
      {"a?", "*.[aA]?"},
      {"[x]", "*.[[][xX]]"},                      // '[' stays a character
      {"caf\xC3\xA9", "*.[cC][aA][fF]\xC3\xA9"},  // non-ASCII as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pattern(c.extension), c.pattern) << c.extension;
  }
}

TEST(AcceptLabel, DoublesUnderscoresSoThatNoneIsAMnemonic) {
  auto label = [](const char* text) {
    return Appended(
        [&](LinuxText* t) { return PKRi_AppendAcceptLabel(t, text); });
  };
  EXPECT_EQ(label("Take it"), "Take it");
  EXPECT_EQ(label("Take_it"), "Take__it");
  EXPECT_EQ(label("__x_"), "____x__");
  // Ill-formed bytes are replaced as well as underscores doubled: FF becomes U+FFFD, while the
  // well-formed letter before it is kept.
  EXPECT_EQ(label("\xC3\xA9_\xFF"), "\xC3\xA9__\xEF\xBF\xBD");
}

TEST(ParentWindow, IsAnX11IdInHexOrTheIdentifierAsGiven) {
  auto parent = [](int64_t kind, uintptr_t handle) {
    WindowHandle window{kind, reinterpret_cast<void*>(handle)};
    return Appended(
        [&](LinuxText* t) { return PKRi_AppendParentWindow(t, window); });
  };
  auto identified = [](const char* identifier) {
    WindowHandle window{2, const_cast<char*>(identifier)};
    return Appended(
        [&](LinuxText* t) { return PKRi_AppendParentWindow(t, window); });
  };
  // A number is written in lower-case hexadecimal, but an identifier given as a string keeps its
  // case.
  EXPECT_EQ(parent(1, 0x3a00007), "x11:3a00007");
  EXPECT_EQ(parent(1, 0xffffffffffffffffull), "x11:ffffffffffffffff");
  EXPECT_EQ(parent(1, 0), "x11:0");
  EXPECT_EQ(parent(0, 0x3a00007), "");
  EXPECT_EQ(parent(2, 0), "");
  EXPECT_EQ(identified("x11:3A00007"), "x11:3A00007");
  EXPECT_EQ(identified("wayland:a1-B2_c3"), "wayland:a1-B2_c3");
  EXPECT_EQ(parent(-1, 0x3a00007), "");
  // The kind here is 4294967297, whose low 32 bits are 1. Cut to 32 bits, it would pass for an X11
  // window.
  EXPECT_EQ(parent(int64_t{1} << 32 | 1, 0x3a00007), "") << "all 64 bits count";
}

TEST(ParentWindow, EachProviderTakesWhatItCanOfAnOwner) {
  auto window = [](int64_t kind, const void* handle) {
    return WindowHandle{kind, const_cast<void*>(handle)};
  };
  auto id = [](uintptr_t value) {
    return reinterpret_cast<const void*>(value);
  };
  // What one owner gives each side: an X11 id, with 0 for none, and a Wayland handle, with null
  // for none. No owner gives both.
  struct Case {
    WindowHandle owner;
    uint32_t x11;
    const char* wayland;
  } cases[] = {
      {window(1, id(0x3a00007)), 0x3a00007u, nullptr},
      {window(1, id(0)), 0, nullptr},
      {window(1, id(0x100000000ull)), 0, nullptr},
      {window(0, id(0x3a00007)), 0, nullptr},
      {window(2, "x11:3a00007"), 0x3a00007u, nullptr},
      {window(2, "x11:FFFFFFFF"), 0xFFFFFFFFu, nullptr},
      {window(2, "x11:0"), 0, nullptr},
      {window(2, "wayland:h-1"), 0, "h-1"},
      {window(2, "wayland:"), 0, nullptr},
      {window(2, nullptr), 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PKRi_OwnerX11Window(c.owner), c.x11) << c.owner.kind;
    const char* handle = PKRi_OwnerWaylandHandle(c.owner);
    // Both sides become text so that contents are compared and not pointers, with "(none)" in
    // place of null. "wayland:" has nothing after its prefix and counts as none.
    EXPECT_EQ(handle != nullptr ? std::string(handle) : "(none)",
              c.wayland != nullptr ? c.wayland : "(none)");
  }
}

TEST(RequestPath, FollowsTheSenderAndToken) {
  auto path = [](const char* unique, const char* token) {
    return Appended(
        [&](LinuxText* t) { return PKRi_AppendRequestPath(t, unique, token); });
  };
  // D-Bus path elements allow only letters, digits and underscores, so the colon is dropped and
  // each dot replaced: ":1.42" becomes "1_42".
  EXPECT_EQ(path(":1.42", "tessaly1_ab"),
            "/org/freedesktop/portal/desktop/request/1_42/tessaly1_ab");
  EXPECT_EQ(path(":1.2.3", "t"),
            "/org/freedesktop/portal/desktop/request/1_2_3/t");
}

TEST(HandleToken, IsAValidPathElementAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string token = Appended(PKRi_AppendHandleToken);
    ASSERT_FALSE(token.empty());
    for (char c : token) {
      EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '_') << token;
    }
    // Inserting reports false if the token was already in the set, so any repeat among the 100
    // fails.
    EXPECT_TRUE(seen.insert(token).second) << token;
  }
}

// Gives each test a new folder holding a subfolder and a file, and makes it the working directory
// so that relative paths can be tried. That directory belongs to the whole process, so it has to
// be put back.
class DefaultFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, as mkdtemp replaces the six X in place.
    char pattern[] = "/tmp/portal-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(mkdir((root_ + "/sub dir").c_str(), 0700), 0);
    std::ofstream(root_ + "/file.txt") << "x";
    // With a null buffer getcwd allocates the result itself, so it is released with free.
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd;
    free(cwd);
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the folder before removing it. The file and subfolder go first, because rmdir removes
    // only empty folders.
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    unlink((root_ + "/file.txt").c_str());
    rmdir((root_ + "/sub dir").c_str());
    rmdir(root_.c_str());
  }

  // The resolved folder, or "(none)".
  static std::string Resolve(const char* path) {
    char* folder = PKRi_ResolveDefaultFolder(path);
    if (folder == nullptr) return "(none)";
    std::string result = folder;
    PKRi_Free(folder);
    return result;
  }

  std::string root_;
  std::string previous_;
};

TEST_F(DefaultFolder, IsAnAbsoluteExistingFolderOrNothing) {
  EXPECT_EQ(Resolve(root_.c_str()), root_);
  EXPECT_EQ(Resolve((root_ + "/sub dir").c_str()), root_ + "/sub dir");
  EXPECT_EQ(Resolve("sub dir"), root_ + "/sub dir") << "relative to the cwd";
  // The path is joined to the working directory as it stands, and the dot is not resolved away.
  EXPECT_EQ(Resolve("."), root_ + "/.");
  EXPECT_EQ(Resolve("missing"), "(none)");
  EXPECT_EQ(Resolve((root_ + "/missing").c_str()), "(none)");
  EXPECT_EQ(Resolve("file.txt"), "(none)") << "a file is no folder";
  EXPECT_EQ(Resolve(""), "(none)");
  EXPECT_EQ(Resolve(nullptr), "(none)");
}

}  // namespace
