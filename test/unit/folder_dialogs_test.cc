// The folder dialogs and the path sets of multiple selections.

#include "test_support.h"

namespace {

using FolderDialogTest = DialogTest;

// Reads back from the journal which form of name the backend asked for: the first argument of each
// GetDisplayName call since the fixture's reset, in call order.
std::vector<std::string> DisplayNameForms() {
  std::vector<std::string> forms;
  for (const sim::Call& call : sim::Journal()) {
    if (call.operation == "GetDisplayName") forms.push_back(call.args[0]);
  }
  return forms;
}

TEST_F(FolderDialogTest, OneFolderComesBackAsItsParsingName) {
  sim::ScriptAnswer(sim::Choose({"C:\\Users\\Public"}));
  FolderOptions options = FolderOpts("C:/Users", "Pick a folder", "Use");
  char* path = nullptr;
  ASSERT_EQ(PKR_ShowPickFolder(&path, &options), Chosen);
  EXPECT_STREQ(path, "C:\\Users\\Public");
  PKR_FreePath(path);
  EXPECT_EQ(DisplayNameForms(),
            std::vector<std::string>{"SIGDN_DESKTOPABSOLUTEPARSING"});
  sim::ShownDialog shown = sim::ShownDialogs()[0];
  // The mask 0x260 covers three flags: 0x20 for picking folders, 0x40 for file system items and
  // 0x200 for multiple selection. Expecting 0x60 thus also says that multiple selection is off;
  // bits outside the mask are not compared.
  EXPECT_EQ(shown.options & 0x260u, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  EXPECT_EQ(shown.defaultFolder, "C:\\Users");
  EXPECT_EQ(shown.title, "Pick a folder");
  EXPECT_EQ(shown.okLabel, "Use");
  // A folder dialog has no file types.
  EXPECT_EQ(CountCalls("SetFileTypes"), 0);
}

TEST_F(FolderDialogTest, SeveralFoldersComeBackAsFileSystemPaths) {
  sim::ScriptAnswer(sim::Choose({"C:\\one", "D:\\two"}));
  FolderOptions options = FolderOpts();
  PathSet set = nullptr;
  ASSERT_EQ(PKR_ShowPickFolders(&set, &options), Chosen);
  EXPECT_EQ(ReadPathSet(set), (std::vector<std::string>{"C:\\one", "D:\\two"}));
  // The set has to be read first, since PKR_PathSetPathAt is what asks an item for its path: two
  // paths read, two requests.
  EXPECT_EQ(DisplayNameForms(), (std::vector<std::string>{
                                    "SIGDN_FILESYSPATH", "SIGDN_FILESYSPATH"}));
  EXPECT_EQ(sim::ShownDialogs()[0].options & 0x260u, 0x260u);
}

TEST_F(FolderDialogTest, CancelAndFailureLeaveTheOutValue) {
  char canary[] = "canary";
  char* path = canary;
  FolderOptions options = FolderOpts("C:/x", "t", "a", "c");
  // Nothing is scripted, so the dialog is cancelled. That counts as no failure, and the text set
  // by the fixture stays.
  EXPECT_EQ(PKR_ShowPickFolder(&path, &options), Cancelled);
  EXPECT_EQ(LastError(), kNothingRecorded);
  sim::ScriptAnswer(sim::Choose({"C:\\x"}));
  // Calls are counted from the reset, so number 1 works here only because the cancelled dialog did
  // not ask for a result.
  sim::FailCall("GetResult", 1, E_FAIL);
  EXPECT_EQ(PKR_ShowPickFolder(&path, &options), Failed);
  EXPECT_EQ(LastError(), "Could not get shell item from dialog.");
  // Compares the pointer, not the text: neither outcome may store anything, not even null.
  EXPECT_EQ(path, canary);
}

TEST_F(FolderDialogTest, ResultThatCannotBeConvertedFreesEverything) {
  sim::ScriptAnswer(sim::Choose({"C:\\x"}));
  // The default path causes the first of the allocations counted below; without it the result's
  // copy would not be number 2.
  FolderOptions options = FolderOpts("C:/x");
  // Allocations: the path copy, then the UTF-8 copy of the result.
  sim::FailAllocation(sim::Heap::Backend, 2);
  char* path = nullptr;
  EXPECT_EQ(PKR_ShowPickFolder(&path, &options), Failed);
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
  EXPECT_EQ(path, nullptr);
}

using PathSetTest = DialogTest;

// Returns a set that the caller must release. The check is an EXPECT because ASSERT cannot be used
// in a function that returns a value.
PathSet ChooseFolders(std::vector<std::string> paths) {
  sim::ScriptAnswer(sim::Choose(std::move(paths)));
  FolderOptions options = FolderOpts();
  PathSet set = nullptr;
  EXPECT_EQ(PKR_ShowPickFolders(&set, &options), Chosen);
  return set;
}

TEST_F(PathSetTest, PathOutlivesTheSet) {
  PathSet set = ChooseFolders({"C:\\kept"});
  char* path = nullptr;
  ASSERT_EQ(PKR_PathSetPathAt(set, 0, &path), Chosen);
  PKR_PathSetRelease(set);
  EXPECT_STREQ(path, "C:\\kept");
  PKR_FreePath(path);
}

TEST_F(PathSetTest, ReadingIsRepeatableInAnyOrder) {
  PathSet set = ChooseFolders({"C:\\a", "C:\\b"});
  // Steps back and repeats an index, so reading may neither consume an entry nor depend on a
  // position. Each read gives a new path to free.
  for (uint32_t index : {1u, 0u, 1u}) {
    char* path = nullptr;
    ASSERT_EQ(PKR_PathSetPathAt(set, index, &path), Chosen);
    EXPECT_STREQ(path, index ? "C:\\b" : "C:\\a");
    PKR_FreePath(path);
  }
  uint32_t count = 0;
  EXPECT_EQ(PKR_PathSetCount(set, &count), Chosen);
  EXPECT_EQ(count, 2u);
  PKR_PathSetRelease(set);
}

TEST_F(PathSetTest, FailureAtOneIndexLeavesTheOthersReadable) {
  // The middle entry lies outside the file system and has no path.
  PathSet set = ChooseFolders({"C:\\a", "::{NETWORK}", "C:\\c"});
  char* path = nullptr;
  EXPECT_EQ(PKR_PathSetPathAt(set, 1, &path), Failed);
  EXPECT_EQ(LastError(), "Could not get file path from shell item.");
  EXPECT_EQ(path, nullptr);
  // A failed conversion at one index, then the rest still reads.
  sim::FailAllocation(sim::Heap::Backend,
                      sim::AllocationCount(sim::Heap::Backend) + 1);
  EXPECT_EQ(PKR_PathSetPathAt(set, 0, &path), Failed);
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
  // The Shell's own string is COM task memory and must be freed even when its UTF-8 copy fails.
  // The set is still held here, so just this field of the audit is compared.
  EXPECT_EQ(sim::TakeAudit().coTaskMemBlocks, 0);
  ASSERT_EQ(PKR_PathSetPathAt(set, 2, &path), Chosen);
  EXPECT_STREQ(path, "C:\\c");
  PKR_FreePath(path);
  PKR_PathSetRelease(set);
}

TEST_F(PathSetTest, CountAndItemFailures) {
  PathSet set = ChooseFolders({"C:\\a"});
  // A value that is neither zero nor the real count of 1, so that any write by the failing call
  // shows.
  uint32_t count = 7;
  sim::FailCall("GetCount", 1, E_FAIL);
  EXPECT_EQ(PKR_PathSetCount(set, &count), Failed);
  EXPECT_EQ(LastError(), "Could not get path count.");
  EXPECT_EQ(count, 7u);
  char* path = nullptr;
  sim::FailCall("GetItemAt", 1, E_FAIL);
  EXPECT_EQ(PKR_PathSetPathAt(set, 0, &path), Failed);
  EXPECT_EQ(LastError(), "Could not get shell item.");
  PKR_PathSetRelease(set);
}

}  // namespace
