// The dialogs' extras on the stand-in: the flags as Show sees them, the
// remembered place, the first filter and the one the user left, check boxes
// and lists set up and read back, details left alone where the call did not
// succeed, and a call without extras making exactly the calls it did.

#include "test_support.h"

namespace {

// Runs each kind of dialog against a simulated platform and compares what reached it, and what
// came back, with expected values. A case installs its extras and details with PKR_UseExtras,
// scripts the user's answer, calls RunDialog, and then reads the shown dialogs, the journal or the
// details. Installed extras apply to each later dialog until another PKR_UseExtras call replaces
// them, so they must be taken off before the next case. ExtrasTest does that in its teardown,
// while the table cases do it themselves inside the loop.
const std::vector<FilterItem> kThreeFilters = {
    {"Images", "png,jpg"}, {"Text", "txt"}, {"Data", "csv,tsv"}};

const DialogChoiceItem kEncodings[] = {
    {"utf8", "UTF-8"}, {"latin1", "Latin-1"}, {"utf16", "UTF-16"}};
// A check box checked at first, and a list on its second entry.
const DialogChoice kChoices[] = {{"ro", "Read-only", nullptr, 0, 1},
                                 {"enc", "Encoding", kEncodings, 3, 1}};

// Zeroing alone would not be neutral: filterIndex 0 names the caller's first filter, so the index
// that means none has to be set explicitly.
DialogExtras NoExtras() {
  DialogExtras extras = {};
  extras.filterIndex = PKR_NO_FILTER_INDEX;
  return extras;
}

// Runs one of the five operations, choosing `chosen`, and gives the result;
// the paths are freed.
enum class Operation { OpenFile, OpenFiles, SaveFile, PickFolder, PickFolders };

// The folder operations ignore `filters`, since their options have no place for them; cases can
// therefore loop over files and folders with the same arguments.
DialogResult RunDialog(Operation operation,
                       const std::vector<FilterItem>& filters = kThreeFilters,
                       const char* defaultPath = nullptr) {
  OpenFileOptions open = OpenOptions(filters, defaultPath, "T", "A", "C");
  SaveFileOptions save = SaveOptions(filters, defaultPath, "n", "T", "A", "C");
  FolderOptions folder = FolderOpts(defaultPath, "T", "A", "C");
  char* path = nullptr;
  PathSet set = nullptr;
  DialogResult result = Failed;
  switch (operation) {
    case Operation::OpenFile:
      result = PKR_ShowOpenFile(&path, &open);
      break;
    case Operation::OpenFiles:
      result = PKR_ShowOpenFiles(&set, &open);
      break;
    case Operation::SaveFile:
      result = PKR_ShowSaveFile(&path, &save);
      break;
    case Operation::PickFolder:
      result = PKR_ShowPickFolder(&path, &folder);
      break;
    case Operation::PickFolders:
      result = PKR_ShowPickFolders(&set, &folder);
      break;
  }
  // An operation fills either the path or the set, and the other stays null, so the null checks
  // pick the one to clean up. After a cancel or a failure neither is touched.
  if (result == Chosen && path != nullptr) PKR_FreePath(path);
  if (result == Chosen && set != nullptr) ReadPathSet(set);
  return result;
}

const Operation kAllOperations[] = {Operation::OpenFile, Operation::OpenFiles,
                                    Operation::SaveFile, Operation::PickFolder,
                                    Operation::PickFolders};

// A call as text, its object without the number, which runs on from earlier
// cases: `dialog SetTitle("T") -> S_OK`.
std::string CallText(const sim::Call& call) {
  // Describe starts with the object's own text, so cutting that length leaves the rest. With the
  // object "dialog#12", the first part gives "dialog" and the second drops nine characters,
  // leaving ` SetTitle("T") -> S_OK`. An object without a number is kept whole.
  return call.object.substr(0, call.object.find('#')) +
         sim::Describe(call).substr(call.object.size());
}

class ExtrasTest : public DialogTest {
 protected:
  void TearDown() override {
    // The details and values are locals of the test body and are gone by now. Without this, a
    // dialog in a later test would still run with these extras and write its results through dead
    // pointers.
    PKR_UseExtras(nullptr, nullptr);
    DialogTest::TearDown();
  }
};

// Cases of a table, each on a fresh platform (TableCase).
using ExtrasTableTest = SimTest;

TEST_F(ExtrasTableTest, FlagsReachShowAsTheShellsOptions) {
  const FILEOPENDIALOGOPTIONS kOpen = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST |
                                      FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM;
  // Unlike the open options, these leave out FOS_FILEMUSTEXIST, because a save may name a file
  // that does not exist yet.
  const FILEOPENDIALOGOPTIONS kSave = FOS_OVERWRITEPROMPT |
                                      FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST |
                                      FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM;
  const FILEOPENDIALOGOPTIONS kFolder = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST |
                                        FOS_NOCHANGEDIR | FOS_PICKFOLDERS |
                                        FOS_FORCEFILESYSTEM;
  // `options` is the complete mask expected at Show, not just the bits a flag adds. A flag that
  // also changed an unrelated bit would fail its row.
  const struct {
    Operation operation;
    uint32_t flags;
    FILEOPENDIALOGOPTIONS options;
  } kCases[] = {
      {Operation::OpenFile, 0, kOpen},
      {Operation::OpenFile, PKR_SHOW_HIDDEN, kOpen | FOS_FORCESHOWHIDDEN},
      {Operation::OpenFile, PKR_NO_ADD_TO_RECENT, kOpen | FOS_DONTADDTORECENT},
      // The overwrite question is the save dialog's: elsewhere nothing goes.
      {Operation::OpenFile, PKR_NO_OVERWRITE_PROMPT, kOpen},
      {Operation::SaveFile, 0, kSave},
      {Operation::SaveFile, PKR_NO_OVERWRITE_PROMPT,
       kSave & ~FOS_OVERWRITEPROMPT},
      {Operation::SaveFile,
       PKR_SHOW_HIDDEN | PKR_NO_ADD_TO_RECENT | PKR_NO_OVERWRITE_PROMPT,
       (kSave & ~FOS_OVERWRITEPROMPT) | FOS_FORCESHOWHIDDEN |
           FOS_DONTADDTORECENT},
      {Operation::PickFolder, PKR_SHOW_HIDDEN | PKR_NO_ADD_TO_RECENT,
       kFolder | FOS_FORCESHOWHIDDEN | FOS_DONTADDTORECENT},
      {Operation::PickFolders, PKR_NO_OVERWRITE_PROMPT,
       kFolder | FOS_ALLOWMULTISELECT},
      {Operation::OpenFiles, PKR_SHOW_HIDDEN,
       kOpen | FOS_ALLOWMULTISELECT | FOS_FORCESHOWHIDDEN},
  };
  for (const auto& entry : kCases) {
    TableCase([&] {
      DialogExtras extras = NoExtras();
      extras.flags = entry.flags;
      PKR_UseExtras(&extras, nullptr);
      // The same path answers file and folder dialogs alike; only the options are under test here.
      sim::ScriptAnswer(sim::Choose({"C:\\x\\y.txt"}));
      EXPECT_EQ(RunDialog(entry.operation), Chosen);
      // This comes before the ASSERT because a failed ASSERT returns from the lambda at once and
      // would leave the extras installed for the next row.
      PKR_UseExtras(nullptr, nullptr);
      ASSERT_EQ(sim::ShownDialogs().size(), 1u);
      EXPECT_EQ(sim::ShownDialogs()[0].options, entry.options)
          << "operation " << static_cast<int>(entry.operation) << ", flags "
          << entry.flags;
    });
  }
}

TEST_F(ExtrasTest, RememberAsNamesTheDialogAndBringsBackItsFolder) {
  DialogExtras exports = NoExtras();
  exports.rememberAs = "export-folder";
  DialogExtras other = NoExtras();
  other.rememberAs = "other";

  // One installation covers the save dialog and the folder dialog that follows, so both run under
  // the same name.
  PKR_UseExtras(&exports, nullptr);
  // Choosing this file makes C:\exports the remembered folder for the name. The next dialog has to
  // start there although it is given C:/Users/Public as its default.
  sim::ScriptAnswer(sim::Choose({"C:\\exports\\march.csv"}));
  ASSERT_EQ(RunDialog(Operation::SaveFile, kThreeFilters, "C:/Users/Public"),
            Chosen);
  sim::ScriptAnswer(sim::Choose({"C:\\elsewhere"}));
  ASSERT_EQ(RunDialog(Operation::PickFolder, kThreeFilters, "C:/Users/Public"),
            Chosen);
  PKR_UseExtras(&other, nullptr);
  // No answer is scripted for the last two dialogs, so they end as cancelled. They are still
  // recorded as shown, which is enough to check the GUID and the start folder.
  ASSERT_EQ(RunDialog(Operation::OpenFile, kThreeFilters, "C:/Users/Public"),
            Cancelled);
  PKR_UseExtras(nullptr, nullptr);
  ASSERT_EQ(RunDialog(Operation::OpenFile, kThreeFilters, "C:/Users/Public"),
            Cancelled);

  std::vector<sim::ShownDialog> shown = sim::ShownDialogs();
  ASSERT_EQ(shown.size(), 4u);
  // The GUID is derived from the name and written out here on purpose. The Shell keeps a dialog's
  // remembered state under its GUID, so a change in the derivation would lose the places users
  // already have.
  EXPECT_EQ(shown[0].clientGuid, "{5F72987B-9477-53AC-8B8F-395E8307C51F}");
  EXPECT_EQ(shown[0].startFolder, "C:\\Users\\Public");
  // The same name, in another kind of dialog: where the first chose.
  EXPECT_EQ(shown[1].clientGuid, shown[0].clientGuid);
  EXPECT_EQ(shown[1].startFolder, "C:\\exports");
  // Another name, and none: the default folder.
  EXPECT_EQ(shown[2].clientGuid, "{93C080D1-79F6-5C58-8D75-C14C562930D4}");
  EXPECT_EQ(shown[2].startFolder, "C:\\Users\\Public");
  EXPECT_EQ(shown[3].clientGuid, "");
  // Four dialogs were shown but only three had a name; the last must not make the call at all, not
  // even with an empty GUID.
  EXPECT_EQ(CountCalls("SetClientGuid"), 3);
}

TEST_F(ExtrasTableTest, TheFirstFilterAndTheOneTheUserLeft) {
  // The caller's indexes count from 0 and the dialog's types from 1. In the row {1, 3, 2, "txt",
  // 2}, index 1 selects type 2 and its extension "txt"; the user then moves to type 3, which the
  // details report as index 2. The extension is the first of the filter's list, so index 2,
  // "csv,tsv", gives "csv".
  const struct {
    uint32_t filterIndex;   // asked for
    // With three filters, type 4 is the "All files" entry that follows them.
    UINT usersType;         // 1-based, 0: the user leaves it
    UINT typeIndexSet;      // SetFileTypeIndex's argument
    const char* extension;  // the default extension
    uint32_t detailsIndex;  // what the details tell
  } kCases[] = {
      {PKR_NO_FILTER_INDEX, 0, 1, "png", 0},
      {0, 0, 1, "png", 0},
      {2, 0, 3, "csv", 2},
      {1, 3, 2, "txt", 2},
      {1, 1, 2, "txt", 0},
      // "All files", after the caller's filters, is no filter of theirs.
      {0, 4, 1, "png", PKR_NO_FILTER_INDEX},
  };
  // The folder operations are left out because they have no filters to select.
  for (Operation operation :
       {Operation::OpenFile, Operation::OpenFiles, Operation::SaveFile}) {
    for (const auto& entry : kCases) {
      TableCase([&] {
        DialogExtras extras = NoExtras();
        extras.filterIndex = entry.filterIndex;
        // 0xD0D0 is neither a filter's index nor the value for none, so details that were never
        // written cannot pass for a result.
        DialogDetails details = {0xD0D0u, nullptr};
        PKR_UseExtras(&extras, &details);
        sim::ScriptAnswer(
            sim::WithFileType(entry.usersType, sim::Choose({"C:\\a.txt"})));
        EXPECT_EQ(RunDialog(operation), Chosen);
        PKR_UseExtras(nullptr, nullptr);
        std::string context =
            "operation " + std::to_string(static_cast<int>(operation)) +
            ", filterIndex " + std::to_string(entry.filterIndex) +
            ", user's type " + std::to_string(entry.usersType);
        const sim::ShownDialog shown = sim::ShownDialogs().at(0);
        EXPECT_EQ(shown.fileTypeIndex, entry.typeIndexSet) << context;
        EXPECT_EQ(shown.defaultExtension, entry.extension) << context;
        EXPECT_EQ(details.filterIndex, entry.detailsIndex) << context;
      });
    }
  }
}

// Without filters there is no index to report, so the details get the value for none, and the
// dialog is not asked for its type. The folder dialogs belong here whatever filters the caller
// has.
TEST_F(ExtrasTableTest, NoFiltersToTellOfAskNothing) {
  for (Operation operation : {Operation::OpenFile, Operation::SaveFile,
                              Operation::PickFolder, Operation::PickFolders}) {
    TableCase([&] {
      DialogExtras extras = NoExtras();
      DialogDetails details = {0xD0D0u, nullptr};
      PKR_UseExtras(&extras, &details);
      sim::ScriptAnswer(sim::Choose({"C:\\a"}));
      EXPECT_EQ(RunDialog(operation, kNoFilters), Chosen);
      PKR_UseExtras(nullptr, nullptr);
      EXPECT_EQ(details.filterIndex, PKR_NO_FILTER_INDEX);
      EXPECT_EQ(CountCalls("GetFileTypeIndex"), 0);
    });
  }
}

TEST_F(ExtrasTest, ChoicesAreSetUpBeforeShowAndReadBackAfter) {
  DialogExtras extras = NoExtras();
  extras.rememberAs = "a";
  extras.choices = kChoices;
  extras.choiceCount = 2;
  // Both values start as the choices are set up, and the scripted user changes both: the check box
  // goes from 1 to 0 and the list from 1 to 2. A value that was not read back would show.
  uint32_t values[2] = {1, 1};
  DialogDetails details = {0xD0D0u, values};
  PKR_UseExtras(&extras, &details);
  // Control ids come from a choice's position: 2 for the first and 4 for the second, with 5 for
  // the group around the list. List items count from 1, so selecting item 3 of control 4 comes
  // back as index 2.
  sim::ScriptAnswer(sim::WithCheck(
      2, false, sim::WithSelection(4, 3, sim::Choose({"C:\\a.txt"}))));
  ASSERT_EQ(RunDialog(Operation::OpenFile), Chosen);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], 2u);
  EXPECT_EQ(details.filterIndex, 0u);

  std::vector<std::string> texts;
  bool afterCancelLabel = false;
  for (const sim::Call& call : sim::Journal()) {
    // Collection starts with this call itself, as the flag is set before it is tested. The setup
    // shared by all dialogs stays out of the comparison.
    if (call.operation == "SetCancelButtonLabel") afterCancelLabel = true;
    // Reference counting is skipped so that the expected list fixes the order of the dialog's real
    // work and not how often an interface is held.
    if (afterCancelLabel && call.operation != "AddRef" &&
        call.operation != "Release") {
      texts.push_back(CallText(call));
    }
  }
  // The order matters as much as the calls. The GUID and the controls must be in place before
  // Show, and the states are read after it. They are read before GetResult and GetDisplayName, so
  // a failure there comes when the states are already known.
  EXPECT_EQ(
      texts,
      (std::vector<std::string>{
          "dialog SetCancelButtonLabel(\"C\") -> S_OK",
          "dialog SetClientGuid({B3A9085F-9D25-5965-AF7E-253153B1DC4B})"
          " -> S_OK",
          "dialog QueryInterface(IFileDialogCustomize) -> S_OK",
          "dialog AddCheckButton(2, \"Read-only\", TRUE) -> S_OK",
          "dialog StartVisualGroup(5, \"Encoding\") -> S_OK",
          "dialog AddComboBox(4) -> S_OK",
          "dialog AddControlItem(4, 1, \"UTF-8\") -> S_OK",
          "dialog AddControlItem(4, 2, \"Latin-1\") -> S_OK",
          "dialog AddControlItem(4, 3, \"UTF-16\") -> S_OK",
          "dialog SetSelectedControlItem(4, 2) -> S_OK",
          "dialog EndVisualGroup() -> S_OK", "dialog Show(none) -> S_OK",
          "dialog GetCheckButtonState(2) -> S_OK",
          "dialog GetSelectedControlItem(4) -> S_OK",
          "dialog GetFileTypeIndex() -> S_OK", "dialog GetResult() -> S_OK",
          "item GetDisplayName(SIGDN_FILESYSPATH) -> S_OK"}));

  const sim::ShownDialog shown = sim::ShownDialogs().at(0);
  // Three controls for two choices: a list brings a visual group that carries its label, while a
  // check box carries its own.
  ASSERT_EQ(shown.controls.size(), 3u);
  EXPECT_EQ(shown.controls[0].kind, sim::ShownControl::Kind::Check);
  EXPECT_EQ(shown.controls[0].id, 2u);
  EXPECT_EQ(shown.controls[0].label, "Read-only");
  // The controls are recorded as they were when shown, so this is still the initial state although
  // the user cleared the box. The list's selection below is likewise item 2, not the user's 3.
  EXPECT_TRUE(shown.controls[0].checked);
  EXPECT_FALSE(shown.controls[0].inGroup);
  EXPECT_EQ(shown.controls[1].kind, sim::ShownControl::Kind::Group);
  EXPECT_EQ(shown.controls[1].id, 5u);
  EXPECT_EQ(shown.controls[1].label, "Encoding");
  EXPECT_EQ(shown.controls[2].kind, sim::ShownControl::Kind::Combo);
  EXPECT_EQ(shown.controls[2].id, 4u);
  ASSERT_EQ(shown.controls[2].items.size(), 3u);
  EXPECT_EQ(shown.controls[2].items[2].id, 3u);
  EXPECT_EQ(shown.controls[2].items[2].label, "UTF-16");
  EXPECT_TRUE(shown.controls[2].hasSelection);
  EXPECT_EQ(shown.controls[2].selected, 2u);
  EXPECT_TRUE(shown.controls[2].inGroup);
  EXPECT_EQ(shown.controls[2].group, 5u);
}

TEST_F(ExtrasTableTest, ChoicesTheUserLeavesComeBackAsSetUp) {
  for (Operation operation : kAllOperations) {
    TableCase([&] {
      DialogExtras extras = NoExtras();
      extras.choices = kChoices;
      extras.choiceCount = 2;
      // Neither choice can yield 7, so finding 1 afterwards proves that the call wrote both
      // values.
      uint32_t values[2] = {7, 7};  // the binding sets the initial values
      DialogDetails details = {0xD0D0u, values};
      PKR_UseExtras(&extras, &details);
      sim::ScriptAnswer(sim::Choose({"C:\\a"}));
      EXPECT_EQ(RunDialog(operation), Chosen);
      PKR_UseExtras(nullptr, nullptr);
      EXPECT_EQ(values[0], 1u);
      EXPECT_EQ(values[1], 1u);
    });
  }
}

// A Shell whose dialogs have no custom controls shows none; the choices keep
// their initial values.
TEST_F(ExtrasTest, ADialogWithoutCustomControlsKeepsTheInitialValues) {
  DialogExtras extras = NoExtras();
  extras.choices = kChoices;
  extras.choiceCount = 2;
  uint32_t values[2] = {1, 1};
  DialogDetails details = {0xD0D0u, values};
  PKR_UseExtras(&extras, &details);
  // The dialog's QueryInterface calls: IFileDialog2, then the customize one.
  sim::FailCall("QueryInterface", 2, E_NOINTERFACE);
  sim::ScriptAnswer(sim::Choose({"C:\\a.txt"}));
  // The missing interface must not fail the dialog: the user still gets to choose a file, only
  // without the controls.
  ASSERT_EQ(RunDialog(Operation::OpenFile), Chosen);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(values[1], 1u);
  // The filter is read from the dialog itself and not through the customize interface, so it is
  // still reported.
  EXPECT_EQ(details.filterIndex, 0u);
  EXPECT_EQ(CountCalls("AddCheckButton"), 0);
  EXPECT_EQ(CountCalls("GetCheckButtonState"), 0);
}

TEST_F(ExtrasTableTest, DetailsStayAsGivenWhenTheCallDoesNotSucceed) {
  const struct {
    const char* way;
    // Each script is a lambda without captures, which converts to a plain function pointer and can
    // sit in the table until its case runs.
    void (*script)();
    DialogResult result;
  } kCases[] = {
      {"the user cancels",
       [] { sim::ScriptAnswer(sim::WithCheck(2, false, sim::Cancel())); },
       Cancelled},
      {"Show fails", [] { sim::ScriptAnswer(sim::FailShow(E_FAIL)); }, Failed},
      // After the details were read: the path cannot be had.
      {"the path fails",
       [] {
         // The box is cleared so that a leak would be visible: the state read back is 0, while the
         // caller's value has to remain 1. Results must therefore reach the caller only once the
         // path is in hand.
         sim::ScriptAnswer(sim::WithCheck(2, false, sim::Choose({"C:\\a"})));
         sim::FailCall("GetDisplayName", 1, E_FAIL);
       },
       Failed},
  };
  for (Operation operation :
       {Operation::OpenFile, Operation::SaveFile, Operation::PickFolder}) {
    for (const auto& entry : kCases) {
      TableCase([&] {
        DialogExtras extras = NoExtras();
        extras.choices = kChoices;
        extras.choiceCount = 2;
        uint32_t values[2] = {1, 1};
        DialogDetails details = {0xD0D0u, values};
        PKR_UseExtras(&extras, &details);
        // The script has to run inside the case, because each case starts on a fresh platform and
        // would lose an answer given earlier.
        entry.script();
        EXPECT_EQ(RunDialog(operation), entry.result) << entry.way;
        PKR_UseExtras(nullptr, nullptr);
        EXPECT_EQ(details.filterIndex, 0xD0D0u) << entry.way;
        EXPECT_EQ(values[0], 1u) << entry.way;
        EXPECT_EQ(values[1], 1u) << entry.way;
      });
    }
  }
}

// The journal of each operation, every call with its arguments.
std::vector<std::string> JournalOf(Operation operation) {
  // The reset empties the journal, so the texts belong to this run alone, and it has to come
  // before the answer is scripted. It does not take off installed extras, which lets the caller
  // choose them before calling.
  sim::Reset();
  sim::ScriptAnswer(sim::Choose({"C:\\a.txt"}));
  RunDialog(operation, kThreeFilters, "C:/Users/Public");
  std::vector<std::string> texts;
  for (const sim::Call& call : sim::Journal()) {
    texts.push_back(CallText(call));
  }
  return texts;
}

TEST_F(ExtrasTest, WithoutExtrasTheCallsAreThoseOfACallWithoutThem) {
  for (Operation operation : kAllOperations) {
    std::string context =
        "operation " + std::to_string(static_cast<int>(operation));
    std::vector<std::string> plain = JournalOf(operation);
    // An empty baseline would make the comparisons below pass without proving anything.
    ASSERT_FALSE(plain.empty());

    // Extras that ask for nothing, without details.
    DialogExtras extras = NoExtras();
    PKR_UseExtras(&extras, nullptr);
    EXPECT_EQ(JournalOf(operation), plain) << context;

    // Named off again after a call that used every extra.
    DialogExtras every = NoExtras();
    every.flags = PKR_SHOW_HIDDEN | PKR_NO_ADD_TO_RECENT;
    every.rememberAs = "a";
    every.filterIndex = 2;
    every.choices = kChoices;
    every.choiceCount = 2;
    uint32_t values[2] = {1, 1};
    DialogDetails details = {0, values};
    PKR_UseExtras(&every, &details);
    std::vector<std::string> withExtras = JournalOf(operation);
    // This shows that the extras really took effect; otherwise the last comparison would say
    // nothing about switching them off.
    EXPECT_NE(withExtras, plain) << context;
    PKR_UseExtras(nullptr, nullptr);
    EXPECT_EQ(JournalOf(operation), plain) << context;
  }
  sim::Reset();
}

}  // namespace
