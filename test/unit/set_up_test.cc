// Dialog set-up: file types with "All files", the selected type and default
// extension, the filter list copy, and the default folder.

#include "test_support.h"

namespace {

using SetUpTest = SimTest;

// What the user sees of the file types after PKR_ShowOpenFile set them up.
sim::ShownDialog ShowOpenWith(const std::vector<FilterItem>& filters,
                              const char* defaultPath = nullptr) {
  // SetUpTest does not start COM as DialogTest does, so this helper puts PKR_Init and PKR_Quit
  // around the dialog itself.
  OpenFileOptions options = OpenOptions(filters, defaultPath);
  char* path = nullptr;
  EXPECT_EQ(PKR_Init(), Chosen);
  // No answer is scripted, so the dialog is cancelled and there is no path to free; its set-up is
  // recorded all the same.
  EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Cancelled);
  PKR_Quit();
  std::vector<sim::ShownDialog> shown = sim::ShownDialogs();
  EXPECT_EQ(shown.size(), 1u);
  return shown.empty() ? sim::ShownDialog{} : shown[0];
}

// Joins the types into one line to compare, such as "Text=*.txt | All files=*.*".
std::string Types(const sim::ShownDialog& dialog) {
  std::string text;
  for (const sim::FileType& type : dialog.fileTypes) {
    text += (text.empty() ? "" : " | ") + type.name + "=" + type.pattern;
  }
  return text;
}

// An empty defaultExtension is not the same as null: it means that an extension was set, with no
// text in it.
struct FilterCase {
  std::vector<FilterItem> filters;
  const char* types;
  const char* defaultExtension;  // null: none set, no type selected
};

TEST_F(SetUpTest, FileTypesAndDefaultExtension) {
  // The pattern puts "*." before each piece between commas and joins them with ";", so "png, jpg"
  // gives "*.png;*. jpg" with its space kept. The default extension is the first filter's text up
  // to its first comma, which is empty for ",png".
  const FilterCase cases[] = {
      {{}, "All files=*.*", nullptr},
      {{{"Images", "png,jpg"}}, "Images=*.png;*.jpg | All files=*.*", "png"},
      {{{"Images", "png,jpg"}, {"Text", "txt"}},
       "Images=*.png;*.jpg | Text=*.txt | All files=*.*",
       "png"},
      // Only the first filter decides the default extension.
      {{{"Text", "txt"}, {"Images", "png,jpg"}},
       "Text=*.txt | Images=*.png;*.jpg | All files=*.*",
       "txt"},
      {{{"Empty", ""}}, "Empty=*. | All files=*.*", ""},
      // Nothing is trimmed, validated or lower-cased.
      {{{"Spaced", "png, jpg"}}, "Spaced=*.png;*. jpg | All files=*.*", "png"},
      {{{"Trailing", "png,"}}, "Trailing=*.png;*. | All files=*.*", "png"},
      {{{"Leading", ",png"}}, "Leading=*.;*.png | All files=*.*", ""},
      {{{"Dotted", ".png"}}, "Dotted=*..png | All files=*.*", ".png"},
      {{{"Upper", "PNG,Jpg"}}, "Upper=*.PNG;*.Jpg | All files=*.*", "PNG"},
      {{{"Bilder \xC3\xBC", "tar.gz"}},
       "Bilder \xC3\xBC=*.tar.gz | All files=*.*",
       "tar.gz"},
  };
  for (const FilterCase& c : cases) {
    sim::Reset();
    SCOPED_TRACE(c.types);
    sim::ShownDialog dialog = ShowOpenWith(c.filters);
    EXPECT_EQ(Types(dialog), c.types);
    if (c.defaultExtension == nullptr) {
      EXPECT_EQ(dialog.fileTypeIndex, 0u);
      EXPECT_FALSE(dialog.hasDefaultExtension);
      EXPECT_EQ(CountCalls("SetFileTypeIndex"), 0);
    } else {
      // The Shell counts file types from 1, so this is the first filter, and the 0 above means
      // that none was selected.
      EXPECT_EQ(dialog.fileTypeIndex, 1u);
      EXPECT_TRUE(dialog.hasDefaultExtension);
      EXPECT_EQ(dialog.defaultExtension, c.defaultExtension);
    }
    // Audited in each round, because the next reset starts a fresh platform and TearDown would see
    // the last case alone.
    ExpectCleanAudit();
  }
}

TEST_F(SetUpTest, FailedCopyOfEntryKKeepsKCompleteEntries) {
  const FilterItem items[] = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
  // For k = 1 and part = 1, allocation 2 + 2 + 1 = 5 fails: the array is 1, A's name and spec are
  // 2 and 3, B's are 4 and 5. B's name must then be freed at once, since the count of 1 does not
  // cover it, and 1 + 2 = 3 blocks remain.
  for (uint32_t k = 0; k < 3; ++k) {
    for (int part = 0; part < 2; ++part) {  // 0: name, 1: spec
      sim::Reset();
      // Allocations: the array, then name and spec of each entry in turn.
      sim::FailAllocation(sim::Heap::Backend,
                          2 + 2 * static_cast<int>(k) + part);
      WideFilterList list = {nullptr, 0};
      EXPECT_EQ(PKRi_CopyFilterList(items, 3, &list), Failed);
      EXPECT_EQ(list.count, k);
      EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
      // Entries 0 to k-1 and the array are all that is left to free.
      EXPECT_EQ(sim::TakeAudit().backendHeapBlocks,
                static_cast<int>(1 + 2 * k));
      // A failed copy leaves its complete entries to the caller, so the list has to be released
      // after Failed as well.
      PKRi_ReleaseFilterList(&list);
      ExpectCleanAudit();
    }
  }
}

TEST_F(SetUpTest, FailedPatternFreesThoseBuiltAndSetsNoTypes) {
  const WideFilterItem filters[] = {
      {const_cast<WCHAR*>(u"A"), const_cast<WCHAR*>(u"a,b")},
      {const_cast<WCHAR*>(u"B"), const_cast<WCHAR*>(u"b")},
      {const_cast<WCHAR*>(u"C"), const_cast<WCHAR*>(u"c")}};
  // With k = 3 allocation 4 fails, when the type list and two patterns exist; all three must be
  // gone afterwards. The filters are literals rather than a copied list, which would add
  // allocations of its own to the count.
  for (int k = 1; k <= 3; ++k)
    TableCase([&] {
      IFileDialog* dialog = nullptr;
      ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL,
                                 IID_IFileOpenDialog,
                                 reinterpret_cast<void**>(&dialog)),
                S_OK);
      // Allocation 1 is the type list; allocation 1 + k the k-th pattern.
      sim::FailAllocation(sim::Heap::Backend, 1 + k);
      EXPECT_EQ(PKRi_AddFileTypes(dialog, filters, 3), Failed);
      EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
      EXPECT_EQ(CountCalls("SetFileTypes"), 0);
      // Taken while the dialog is still held, so the whole audit could not be clean yet; TableCase
      // checks that after the Release.
      EXPECT_EQ(sim::TakeAudit().backendHeapBlocks, 0);
      dialog->Release();
    });
}

TEST_F(SetUpTest, PatternsFitTheirBlocksExactly) {
  // A longer list than the table's, so an off-by-one in the computed size
  // would write past the block (caught by the debug check and ASan).
  std::string spec;
  for (int i = 0; i < 200; ++i) spec += (i ? "," : "") + std::to_string(i);
  sim::ShownDialog dialog = ShowOpenWith({{"Many", spec.c_str()}});
  ASSERT_EQ(dialog.fileTypes.size(), 2u);
  EXPECT_EQ(dialog.fileTypes[0].pattern.rfind("*.0;*.1;*.2;", 0), 0u);
  // The first piece gains "*." and each of the 199 commas grows to ";*.", two characters more. In
  // small, "png,jpg" has 7 characters and its pattern 2 + 7 + 2 * 1 = 11.
  EXPECT_EQ(dialog.fileTypes[0].pattern.size(), 2 + spec.size() + 2 * 199);
}

TEST_F(SetUpTest, DefaultFolderSlashesBecomeBackslashes) {
  const char* defaultPath = "C:/Users/Public//docs/";
  sim::ShownDialog dialog = ShowOpenWith({}, defaultPath);
  // Slashes are replaced one for one: the doubled one and the one at the end are kept, not tidied
  // away.
  EXPECT_EQ(dialog.defaultFolder, "C:\\Users\\Public\\\\docs\\");
  EXPECT_STREQ(defaultPath, "C:/Users/Public//docs/");  // the caller's text
}

TEST_F(SetUpTest, AbsentOrEmptyDefaultFolderCreatesNoItem) {
  for (const char* defaultPath : {static_cast<const char*>(nullptr), ""}) {
    sim::Reset();
    sim::ShownDialog dialog = ShowOpenWith({}, defaultPath);
    EXPECT_EQ(CountCalls("SHCreateItemFromParsingName"), 0);
    EXPECT_EQ(dialog.defaultFolder, "");
    ExpectCleanAudit();
  }
}

TEST_F(SetUpTest, MissingDefaultFolderIsIgnored) {
  for (HRESULT missing : {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                          HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE)}) {
    sim::Reset();
    // The result is registered under the backslash form, because the path is converted before the
    // Shell parses it.
    sim::SetParsingResult("Q:\\nowhere", missing);
    sim::ShownDialog dialog = ShowOpenWith({}, "Q:/nowhere");
    EXPECT_EQ(dialog.defaultFolder, "");
    EXPECT_EQ(CountCalls("SetDefaultFolder"), 0);
    // The dialog went on to open, as ShowOpenWith expects Cancelled and not Failed, and the
    // fixture's text was not replaced.
    EXPECT_EQ(LastError(), kNothingRecorded);
    ExpectCleanAudit();
  }
}

TEST_F(SetUpTest, DefaultFolderFailures) {
  char* path = nullptr;
  TableCase([&] {
    // Unlike the two codes for a missing folder, a refused one stops the dialog with an error.
    sim::SetParsingResult("C:\\locked", E_ACCESSDENIED);
    OpenFileOptions options = OpenOptions(kNoFilters, "C:\\locked");
    EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Failed);
    EXPECT_EQ(LastError(),
              "Failed to create ShellItem for setting the default path.");
  });
  TableCase([&] {
    // Here the item is created and then refused by the dialog, so it must still be released; the
    // audit in TableCase covers that.
    sim::FailCall("SetDefaultFolder", 1, E_FAIL);
    OpenFileOptions options = OpenOptions(kNoFilters, "C:\\Users");
    EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Failed);
    EXPECT_EQ(LastError(), "Failed to set default path.");
    EXPECT_EQ(sim::ShownDialogs().size(), 0u);
  });
}

}  // namespace
