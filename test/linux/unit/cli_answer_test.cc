// zenity's and kdialog's answers read strictly: awkward names come back
// whole, and every other shape is the tool's own failure, never a path.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pkr_cli_answer.h"
#include "pkr_cli_messages.h"

namespace {

namespace msg = pkr_cli_messages;
using Paths = std::vector<std::string>;
using Reader = DialogResult (*)(const char*, size_t, bool, PathSetHandle*);

// What a reader gave back, copied out of the path list so that it outlives the list, which
// ReadWith frees.
struct Read {
  DialogResult result;
  Paths paths;
  std::string error;
};

// Runs one reader on one output and gathers all three results: code, paths and error text. The
// error is reset first, so the text read afterwards cannot be left over from an earlier case.
Read ReadWith(Reader reader, const std::string& output, bool multiple) {
  // Zeroed, so that the loop and the null check below hold even when a failing reader never
  // touches the list.
  PathSetHandle list{};
  PKRi_SetError(nullptr);
  Read read{reader(output.data(), output.size(), multiple, &list), {}, ""};
  for (uint32_t i = 0; i < list.count; ++i) read.paths.push_back(list.paths[i]);
  if (read.result != Chosen) {
    EXPECT_EQ(list.paths, nullptr) << "a failure hands nothing over";
  }
  // Freed whatever the result, so a failed read hands it an empty list. The paths are already
  // copied by now.
  PKRi_FreePathList(&list);
  if (PKR_GetError() != nullptr) read.error = PKR_GetError();
  return read;
}

// An answer that must be read as Chosen; "what" names the row when an expectation fails.
struct Good {
  const char* what;
  std::string output;
  bool multiple;
  Paths paths;
};

// An answer that must fail. The output is a std::string, not a C string, so that it can hold a
// NUL.
struct Bad {
  const char* what;
  std::string output;
  bool multiple;
  const char* error;
};

TEST(CliAnswer, ZenityPathsComeBackWholeWithAwkwardNames) {
  // The separator is "//", which no canonical path contains, so a line break or '|' in a name
  // splits nothing. The next path brings its own slash: "////srv" is "/", then "//", then "/srv",
  // and "/srv///" is "/srv", then "//", then "/".
  const Good cases[] = {
      {"one path", "/srv/a b.txt\n", false, {"/srv/a b.txt"}},
      {"one path with a line break",
       "/srv/new\nline\n",
       false,
       {"/srv/new\nline"}},
      {"several", "/srv/a///srv/b\n", true, {"/srv/a", "/srv/b"}},
      {"one in a multiple choice", "/srv/a\n", true, {"/srv/a"}},
      {"line breaks, '|', spaces, non-ASCII",
       "/s/new\nline///s/pi|pe///s/a b///s/\xC3\xBCn\xC3\xAF\n",
       true,
       {"/s/new\nline", "/s/pi|pe", "/s/a b", "/s/\xC3\xBCn\xC3\xAF"}},
      {"the root first", "////srv\n", true, {"/", "/srv"}},
      {"the root last", "/srv///\n", true, {"/srv", "/"}},
      {"the root alone", "/\n", false, {"/"}},
  };
  for (const Good& c : cases) {
    Read read = ReadWith(PKRi_ReadZenityAnswer, c.output, c.multiple);
    EXPECT_EQ(read.result, Chosen) << c.what << ": " << read.error;
    EXPECT_EQ(read.paths, c.paths) << c.what;
  }
}

TEST(CliAnswer, AnyOtherZenityAnswerIsItsOwnFailure) {
  const char* unreadable = msg::kZenityUnreadable;
  // Some rows differ from a good answer only in the flag: "/srv/a///srv/b" is two paths, and fails
  // when one was asked for. After its separator, "/srv/a////b" leaves "//b" and "/srv/a//b" leaves
  // "b", neither a canonical absolute path. The NUL row gives its length, 9, because a plain
  // literal would end at the NUL.
  const Bad cases[] = {
      {"nothing", "", false, unreadable},
      {"a newline alone", "\n", true, unreadable},
      {"no final newline", "/srv/a", false, unreadable},
      {"a relative path", "srv/a\n", false, unreadable},
      {"garbage", "(null)\n", false, unreadable},
      {"two paths for one", "/srv/a///srv/b\n", false, unreadable},
      {"a separator at the end", "/srv/a//\n", true, unreadable},
      {"slashes that make no path", "/srv/a////b\n", true, unreadable},
      {"a relative second path", "/srv/a//b\n", true, unreadable},
      {"a path that is not canonical", "//srv\n", false, unreadable},
      {"a NUL in a path", std::string("/srv/a\0b\n", 9), false, unreadable},
      {"a name that is not UTF-8", "/srv/\xFF\n", false, msg::kZenityNotUtf8},
      {"the second not UTF-8", "/srv/a///srv/\xC3(\n", true,
       msg::kZenityNotUtf8},
  };
  for (const Bad& c : cases) {
    Read read = ReadWith(PKRi_ReadZenityAnswer, c.output, c.multiple);
    EXPECT_EQ(read.result, Failed) << c.what;
    // Compared as text, so a name that is not UTF-8 must give its own message and not the general
    // one.
    EXPECT_EQ(read.error, c.error) << c.what;
  }
}

// Makes real files with awkward names, since the kdialog reader takes a path only if it names an
// existing file.
class KdialogAnswer : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a literal, because mkdtemp writes the folder's final name into it.
    char folder[] = "/tmp/tessaly-kdialog-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    for (const char* name : {"a b.txt", "pi|pe", "\xC3\xBCn\xC3\xAF", "x\ny"}) {
      std::string path = folder_ + "/" + name;
      FILE* file = fopen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      fclose(file);
      // Noted only once the file exists, so that TearDown unlinks just what was made.
      made_.push_back(path);
    }
  }
  void TearDown() override {
    // The files go first: rmdir removes only an empty folder.
    for (const std::string& path : made_) unlink(path.c_str());
    rmdir(folder_.c_str());
  }
  std::string At(const char* name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::vector<std::string> made_;
};

// For a single choice, everything before the final newline is one path, so a line break can belong
// to the name. For a multiple choice, each line is a path of its own.
TEST_F(KdialogAnswer, OnePathALineEachAnExistingFile) {
  const std::string a = At("a b.txt");
  const std::string pipe = At("pi|pe");
  const std::string other = At("\xC3\xBCn\xC3\xAF");
  const std::string broken = At("x\ny");
  const Good cases[] = {
      {"one path", a + "\n", false, {a}},
      {"one path holding a line break", broken + "\n", false, {broken}},
      {"several",
       a + "\n" + pipe + "\n" + other + "\n",
       true,
       {a, pipe, other}},
      {"one in a multiple choice", a + "\n", true, {a}},
  };
  for (const Good& c : cases) {
    Read read = ReadWith(PKRi_ReadKdialogAnswer, c.output, c.multiple);
    EXPECT_EQ(read.result, Chosen) << c.what << ": " << read.error;
    EXPECT_EQ(read.paths, c.paths) << c.what;
  }
}

TEST_F(KdialogAnswer, AnyOtherAnswerIsItsOwnFailure) {
  // A file that exists, so that in the rows with several lines only the other line can cause the
  // failure. One bad line fails the whole answer, and the good path is not handed over.
  const std::string a = At("a b.txt");
  const char* unreadable = msg::kKdialogUnreadable;
  const Bad cases[] = {
      {"nothing", "", false, unreadable},
      {"no final newline", a, false, unreadable},
      {"a relative path", "a b.txt\n", false, unreadable},
      // Split at its line break, a name is no file, or no absolute path.
      {"a name with a line break among several", a + "\n" + At("x\ny") + "\n",
       true, unreadable},
      {"a line that names no file", a + "\n/nonexistent/tessaly\n", true,
       unreadable},
      {"an empty line", a + "\n\n", true, unreadable},
      {"a name that is not UTF-8", "/srv/\xFF\n", false, msg::kKdialogNotUtf8},
  };
  for (const Bad& c : cases) {
    Read read = ReadWith(PKRi_ReadKdialogAnswer, c.output, c.multiple);
    EXPECT_EQ(read.result, Failed) << c.what;
    EXPECT_EQ(read.error, c.error) << c.what;
  }
}

}  // namespace
