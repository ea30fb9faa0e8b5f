// The open and save dialogs: what they set up, what they hand back, and how
// they treat the user's cancel and each optional setting.

#include "test_support.h"

namespace {

using FileDialogTest = DialogTest;

// One filter is enough to bring SetFileTypes, SetFileTypeIndex and SetDefaultExtension into the
// exact call list that the first test expects.
const std::vector<FilterItem> kImages = {{"Images", "png,jpg"}};

TEST_F(FileDialogTest, OpenFileGivesTheChosenPath) {
  // \xC3\xA9 is é in UTF-8, so a path that loses non-ASCII characters between UTF-16 and UTF-8
  // shows up here. The hex escape ends only because a dot follows; a hex digit there would be read
  // as part of it.
  sim::ScriptAnswer(sim::Choose({"C:\\Users\\Public\\caf\xC3\xA9.png"}));
  OpenFileOptions options =
      OpenOptions(kImages, "C:/Users/Public", "Pick one", "Take", "Leave");
  char* path = nullptr;
  ASSERT_EQ(PKR_ShowOpenFile(&path, &options), Chosen);
  EXPECT_STREQ(path, "C:\\Users\\Public\\caf\xC3\xA9.png");
  PKR_FreePath(path);

  std::vector<sim::ShownDialog> shown = sim::ShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "open");
  EXPECT_EQ(shown[0].title, "Pick one");
  EXPECT_EQ(shown[0].okLabel, "Take");
  EXPECT_EQ(shown[0].cancelLabel, "Leave");
  EXPECT_EQ(shown[0].owner, 0u);
  // The dialog's own options stay; only FOS_FORCEFILESYSTEM is added.
  EXPECT_EQ(shown[0].options, FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST |
                                  FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM);
  // The whole sequence is compared, so a platform call that is added, dropped or moved fails the
  // test. QueryInterface comes just before SetCancelButtonLabel because that method belongs to
  // IFileDialog2, not to the base dialog interface.
  EXPECT_EQ(
      Operations(),
      (std::vector<std::string>{
          "CoInitializeEx", "CoCreateInstance", "SetFileTypes",
          "SetFileTypeIndex", "SetDefaultExtension",
          "SHCreateItemFromParsingName", "SetDefaultFolder", "GetOptions",
          "SetOptions", "SetTitle", "SetOkButtonLabel", "QueryInterface",
          "SetCancelButtonLabel", "Show", "GetResult", "GetDisplayName"}));
  // The loop alone would pass if no name were ever asked for; the list above already proves that
  // GetDisplayName was called.
  for (const sim::Call& call : sim::Journal()) {
    if (call.operation == "GetDisplayName") {
      EXPECT_EQ(call.args[0], "SIGDN_FILESYSPATH");
    }
  }
}

TEST_F(FileDialogTest, OpenFilesGivesTheSetInTheUsersOrder) {
  // The order b, a, c is not alphabetical, so sorting would be noticed, and the space in the last
  // name would expose a split at blanks.
  sim::ScriptAnswer(sim::Choose({"C:\\b.txt", "C:\\a.txt", "C:\\c d.txt"}));
  OpenFileOptions options = OpenOptions();
  PathSet set = nullptr;
  ASSERT_EQ(PKR_ShowOpenFiles(&set, &options), Chosen);
  EXPECT_EQ(ReadPathSet(set), (std::vector<std::string>{
                                  "C:\\b.txt", "C:\\a.txt", "C:\\c d.txt"}));
  EXPECT_EQ(sim::ShownDialogs()[0].options & FOS_ALLOWMULTISELECT,
            FOS_ALLOWMULTISELECT);
}

TEST_F(FileDialogTest, SaveFileSetsTheNameAndGivesThePath) {
  sim::ScriptAnswer(sim::Choose({"D:\\out\\report.txt"}));
  const std::vector<FilterItem> text = {{"Text", "txt"}};
  SaveFileOptions options =
      SaveOptions(text, "D:/out", "sub/report.txt", "Save it");
  char* path = nullptr;
  ASSERT_EQ(PKR_ShowSaveFile(&path, &options), Chosen);
  EXPECT_STREQ(path, "D:\\out\\report.txt");
  PKR_FreePath(path);
  sim::ShownDialog shown = sim::ShownDialogs()[0];
  EXPECT_EQ(shown.kind, "save");
  // The folder was given as D:/out: its slashes are turned round, since the shell's parsing name
  // needs backslashes.
  EXPECT_EQ(shown.defaultFolder, "D:\\out");
  // The name's slashes reach the name box unchanged.
  EXPECT_EQ(shown.fileName, "sub/report.txt");
  EXPECT_EQ(shown.defaultExtension, "txt");
  // Masking with both flags and comparing with both makes either missing one fail; a plain
  // non-zero test would pass with just one.
  EXPECT_EQ(shown.options & (FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM),
            FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
}

TEST_F(FileDialogTest, CancelLeavesTheOutValueAndRecordsNothing) {
  char canary[] = "canary";
  char* path = canary;
  // The set handle is only a marker made from the text buffer. It must never be read or released,
  // which holds as long as a cancelled call leaves the out value alone.
  PathSet canarySet = reinterpret_cast<PathSet>(canary);
  PathSet set = canarySet;
  OpenFileOptions open = OpenOptions(kImages, "C:/x", "t", "a", "c");
  SaveFileOptions save = SaveOptions(kImages, "C:/x", "n", "t", "a", "c");
  // No answer is scripted in this test, and the dialogs then end as cancelled.
  EXPECT_EQ(PKR_ShowOpenFile(&path, &open), Cancelled);
  EXPECT_EQ(PKR_ShowOpenFiles(&set, &open), Cancelled);
  EXPECT_EQ(PKR_ShowSaveFile(&path, &save), Cancelled);
  EXPECT_EQ(path, canary);
  EXPECT_EQ(set, canarySet);
  EXPECT_EQ(LastError(), kNothingRecorded);
  EXPECT_EQ(sim::TakeAudit().backendHeapBlocks, 0);  // copies freed
}

using FileDialogTableTest = SimTest;

TEST_F(FileDialogTableTest, AbsentAndEmptySettingsKeepTheDialogsOwn) {
  // The cast gives both entries the type const char*; a bare nullptr beside a string literal would
  // leave the list without a single type to deduce.
  for (const char* text : {static_cast<const char*>(nullptr), ""})
    TableCase([&] {
      SaveFileOptions options =
          SaveOptions(kNoFilters, text, text, text, text, text);
      char* path = nullptr;
      EXPECT_EQ(PKR_ShowSaveFile(&path, &options), Cancelled);
      // QueryInterface belongs in this list because, with no extras in use, only the cancel label
      // asks for it.
      for (const char* call :
           {"SHCreateItemFromParsingName", "SetFileName", "SetTitle",
            "SetOkButtonLabel", "QueryInterface", "SetCancelButtonLabel"}) {
        EXPECT_EQ(CountCalls(call), 0) << call;
      }
      // A separate flag is needed here: an empty name that was set and a name never set would both
      // read as "".
      EXPECT_FALSE(sim::ShownDialogs()[0].hasFileName);
    });
}

TEST_F(FileDialogTest, CancelLabelIsDroppedWithoutIFileDialog2) {
  // Without IFileDialog2 there is nothing to call SetCancelButtonLabel on. The label is skipped,
  // the dialog still runs and no error is recorded.
  sim::WithholdFileDialog2(true);
  sim::ScriptAnswer(sim::Choose({"C:\\a.txt"}));
  OpenFileOptions options = OpenOptions(kNoFilters, nullptr, "t", "a", "Leave");
  char* path = nullptr;
  ASSERT_EQ(PKR_ShowOpenFile(&path, &options), Chosen);
  PKR_FreePath(path);
  EXPECT_EQ(sim::ShownDialogs()[0].cancelLabel, "");
  EXPECT_EQ(CountCalls("SetCancelButtonLabel"), 0);
  EXPECT_EQ(LastError(), kNothingRecorded);
}

TEST_F(FileDialogTableTest, OwnerWindowOnlyForKindOne) {
  // The last kind is 0x100000001, since << binds tighter than |. Its low 32 bits equal 1, so a
  // comparison cut down to 32 bits would wrongly take the window as owner.
  const struct {
    int64_t kind;
    bool owned;
  } cases[] = {{0, false},
               {1, true},
               {2, false},
               {-1, false},
               {int64_t{1} << 32 | 1, false}};
  for (const auto& c : cases)
    TableCase([&] {
      // Each row passes an existing window, so the kind alone decides whether the dialog gets an
      // owner.
      HWND window = sim::CreateWindow();
      OpenFileOptions options = OpenOptions();
      options.parentWindow.kind = c.kind;
      options.parentWindow.handle = window;
      char* path = nullptr;
      EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Cancelled);
      ASSERT_EQ(sim::ShownDialogs().size(), 1u) << c.kind;
      EXPECT_EQ(sim::ShownDialogs()[0].owner,
                c.owned ? reinterpret_cast<uintptr_t>(window) : 0u)
          << c.kind;
      sim::DestroyWindow(window);
    });
}

TEST_F(FileDialogTest, TitleThatCannotBeCopiedIsLeftOut) {
  // Allocations: the path, the title, the accept label, ...
  sim::FailAllocation(sim::Heap::Backend, 2);
  sim::ScriptAnswer(sim::Choose({"C:\\a.txt"}));
  OpenFileOptions options = OpenOptions(kNoFilters, "C:/x", "Title", "Accept");
  char* path = nullptr;
  ASSERT_EQ(PKR_ShowOpenFile(&path, &options), Chosen);
  PKR_FreePath(path);
  EXPECT_EQ(sim::ShownDialogs()[0].title, "");
  EXPECT_EQ(sim::ShownDialogs()[0].okLabel, "Accept");
  // Recorded, not decisive.
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
}

TEST_F(FileDialogTest, FailedTitleStopsTheLabelsAndTheShow) {
  sim::FailCall("SetTitle", 1, E_FAIL);
  // All three texts are given, so the zero counts below come from the stop after SetTitle and not
  // from settings skipped as absent.
  OpenFileOptions options = OpenOptions(kNoFilters, nullptr, "t", "a", "c");
  char* path = nullptr;
  EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Failed);
  EXPECT_EQ(LastError(), "Failed to set title.");
  EXPECT_EQ(CountCalls("SetOkButtonLabel"), 0);
  EXPECT_EQ(CountCalls("SetCancelButtonLabel"), 0);
  EXPECT_EQ(CountCalls("Show"), 0);
}

TEST_F(FileDialogTest, ResultPathThatCannotBeConvertedStillFreesTheShells) {
  sim::ScriptAnswer(sim::Choose({"C:\\a.txt"}));
  OpenFileOptions options = OpenOptions();
  // Allocations: the type list, then the UTF-8 copy of the result.
  sim::FailAllocation(sim::Heap::Backend, 2);
  char canary[] = "canary";
  char* path = canary;
  EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Failed);
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
  EXPECT_EQ(path, canary);
  // GetDisplayName hands over a string that the caller must free with CoTaskMemFree. Freeing it
  // only after a successful conversion would leave one block here.
  EXPECT_EQ(sim::TakeAudit().coTaskMemBlocks, 0);
}

TEST_F(FileDialogTest, ShowFailureIsNotACancel) {
  // Show reports a cancel through an error code too, HRESULT_FROM_WIN32(ERROR_CANCELLED). Only
  // that code may count as Cancelled; treating every failed HRESULT as a cancel would hide this
  // one.
  sim::ScriptAnswer(sim::FailShow(E_OUTOFMEMORY));
  OpenFileOptions options = OpenOptions();
  char* path = nullptr;
  EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Failed);
  EXPECT_EQ(LastError(), "File dialog box show failed.");
}

}  // namespace
