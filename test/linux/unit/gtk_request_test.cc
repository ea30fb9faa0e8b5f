// The request the module sends its GTK chooser program: what each dialog's
// settings become, that the program's own reader understands every one of
// them as meant, and which requests that reader refuses.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "chooser_request.h"
#include "pkr_gtk_internal.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The request's bytes: each field's key and value with their NULs, and the
// closing NUL.
std::string Encode(const Fields& fields) {
  // The NULs are added as characters, since appending the literal "\0" would add nothing. A single
  // field {"version", "1"} becomes "version", NUL, "1", NUL and the closing NUL, 11 bytes in all.
  // No fields at all give one NUL.
  std::string bytes;
  for (const auto& [key, value] : fields) {
    bytes += key;
    bytes += '\0';
    bytes += value;
    bytes += '\0';
  }
  bytes += '\0';
  return bytes;
}

// Runs the module's own encoder. The copy takes data and length together because the request is
// full of NULs: built from the pointer alone, it would stop after the word "version". The text is
// freed only once its bytes are copied.
std::string Request(const LinuxDialog& dialog) {
  LinuxText text{};
  EXPECT_TRUE(PKRi_AppendGtkRequest(&text, dialog));
  std::string bytes(text.data, text.length);
  PKRi_TextFree(&text);
  return bytes;
}

// Puts a number where a handle usually holds a pointer, as an X11 id is passed. Owners of kind 2
// that point to a string are built in place instead.
WindowHandle Window(int64_t kind, uintptr_t id) {
  return WindowHandle{kind, reinterpret_cast<void*>(id)};
}

// One extension in each case shows how the patterns are ordered: the letter as given comes first,
// so "png" starts with [pP] and "JPG" with [Jj]. The underscore in the second name must come
// through single, unlike those in button labels.
const FilterItem kFilters[] = {{"Images", "png,JPG"}, {"Text_files", "txt"}};
// An empty list still makes one pattern, "*.", and "a,,[b" splits at its commas into three
// extensions, the middle one empty.
const FilterItem kOddFilters[] = {{"Empty", ""}, {"Gaps", "a,,[b"}};

// What closes the filters when no filter index is set: the catch-all entry, then the first filter
// as the current one. A case whose extras choose another index has to write these fields out
// itself.
const Fields kAllFiles = {
    {"filter", "All files"}, {"pattern", "*"}, {"current-filter", "0"}};

// Takes the first list by value, so shared lists such as kAllFiles stay as they are. The order is
// kept and matters, as the tests compare encoded bytes and not sets of fields.
Fields With(Fields fields, const Fields& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// A dialog and the exact fields it must become. The dialog is copied with its pointers, so the
// filters, extras and chosen it points to live at namespace scope: the cases are used after the
// function that built them has returned.
struct EncodeCase {
  const char* what;
  LinuxDialog dialog;
  Fields fields;
};

// The further settings: a check box checked at first, a list of three with
// the last selected (its texts ill-formed where the caller may give them
// so), and somewhere for the details to go.
const DialogChoiceItem kItems[] = {
    {"utf8", "UTF-8"}, {"latin1", "Latin 1"}, {"l\xFF", "Other \xE2\x82"}};
// The last number is the selection. For a check box, which has no items, 1 becomes "true" and 0
// "false"; for the list it is an index, so 2 selects the third of kItems. The empty label of the
// last choice must still be sent.
const DialogChoice kChoices[] = {{"header", "First row_", nullptr, 0, 1},
                                 {"enc", "Encoding", kItems, 3, 2},
                                 {"quiet", "", nullptr, 0, 0}};
// Index 1 makes the second filter current. The recent-files flag and the text "export" have no
// field in any expected request, so they must leave no trace there.
const DialogExtras kEverything = {
    PKR_SHOW_HIDDEN | PKR_NO_OVERWRITE_PROMPT | PKR_NO_ADD_TO_RECENT, "export",
    1, kChoices, 3};
// Settings that change nothing: the same request as without extras.
const DialogExtras kNothing = {PKR_NO_ADD_TO_RECENT, "name",
                               PKR_NO_FILTER_INDEX, nullptr, 0};
// Room for one value for each of the three entries in kChoices.
uint32_t g_values[3];
LinuxChosen g_chosen = {PKR_NO_FILTER_INDEX, g_values};

// Each choice is its id, its label, its options in pairs, and its value last, which ends it. The
// lone byte FF and the cut-off sequence E2 82 each become one U+FFFD (EF BF BD). The value repeats
// the option's id after that replacement; sent as the raw "l\xFF" it would match no option, and
// the reader refuses a list value that is not among its options.
const Fields kChoiceFields = {{"choice", "header"},
                              {"choice-label", "First row_"},
                              {"choice-value", "true"},
                              {"choice", "enc"},
                              {"choice-label", "Encoding"},
                              {"option", "utf8"},
                              {"option-label", "UTF-8"},
                              {"option", "latin1"},
                              {"option-label", "Latin 1"},
                              {"option", "l\xEF\xBF\xBD"},
                              {"option-label", "Other \xEF\xBF\xBD"},
                              {"choice-value", "l\xEF\xBF\xBD"},
                              {"choice", "quiet"},
                              {"choice-label", ""},
                              {"choice-value", "false"}};

// Adds the cases that use extras or ask for details. They share g_chosen, which is enough here
// because encoding a request shows no dialog and no result is looked at.
void AddExtrasCases(std::vector<EncodeCase>* cases) {
  LinuxDialog save{};
  save.method = kSaveFile;
  save.filterList = kFilters;
  save.filterCount = 2;
  save.extras = &kEverything;
  save.chosen = &g_chosen;
  // Only a save request carries an extension for a filter, and it is the first of the list:
  // "png,JPG" gives png. The catch-all filter has none. The current filter is 1, from kEverything,
  // so kAllFiles with its 0 cannot be used. Choices follow the filters, and details come last.
  cases->push_back({"save with every further setting", save,
                    With(With({{"version", "1"},
                               {"action", "save"},
                               {"title", "Save File"},
                               {"show-hidden", "1"},
                               {"no-overwrite-confirmation", "1"},
                               {"filter", "Images"},
                               {"pattern", "*.[pP][nN][gG]"},
                               {"pattern", "*.[Jj][Pp][Gg]"},
                               {"extension", "png"},
                               {"filter", "Text_files"},
                               {"pattern", "*.[tT][xX][tT]"},
                               {"extension", "txt"},
                               {"filter", "All files"},
                               {"pattern", "*"},
                               {"current-filter", "1"}},
                              kChoiceFields),
                         {{"details", "1"}})});
  // The overwrite question is the save dialog's; folders have no filters.
  LinuxDialog folders{};
  folders.directory = true;
  folders.multiple = true;
  // The same extras as for the save dialog, but here the overwrite flag and filter index 1 must
  // both vanish, while show-hidden and the choices stay. As chosen is left null, no details are
  // asked for.
  folders.extras = &kEverything;
  cases->push_back({"folders with every further setting, no details", folders,
                    With({{"version", "1"},
                          {"action", "folder"},
                          {"multiple", "1"},
                          {"title", "Select Folders"},
                          {"show-hidden", "1"}},
                         kChoiceFields)});
  LinuxDialog open{};
  // The missing filter index comes out as current filter 0, the same as when there are no extras
  // at all.
  open.extras = &kNothing;
  cases->push_back(
      {"open with settings that change nothing", open,
       With({{"version", "1"}, {"action", "open"}, {"title", "Open File"}},
            kAllFiles)});
  LinuxDialog details{};
  // A place for the details is enough to ask for them, even with no extras, filters or choices to
  // report on.
  details.chosen = &g_chosen;
  details.directory = true;
  cases->push_back({"details asked for, nothing else",
                    details,
                    {{"version", "1"},
                     {"action", "folder"},
                     {"title", "Select Folder"},
                     {"details", "1"}}});
}

// Builds the list that both the encoding test and the reading test go through, so a case added
// here is checked in both directions. Every expected request must therefore be one that the reader
// accepts.
std::vector<EncodeCase> EncodeCases() {
  std::vector<EncodeCase> cases;
  LinuxDialog open{};
  cases.push_back(
      {"one file, nothing set: the title of its kind", open,
       With({{"version", "1"}, {"action", "open"}, {"title", "Open File"}},
            kAllFiles)});
  LinuxDialog files{};
  files.multiple = true;
  files.filterList = kFilters;
  files.filterCount = 2;
  files.title = "Pick some";
  // GTK takes a single underscore in a button label as a mnemonic mark, so each one is doubled:
  // two in "_Take_" become four, and the two in "No__way" become four. The title and the filter
  // names are sent unchanged.
  files.acceptLabel = "_Take_";
  files.cancelLabel = "No__way";
  cases.push_back({"several files with filters and labels", files,
                   With({{"version", "1"},
                         {"action", "open"},
                         {"multiple", "1"},
                         {"title", "Pick some"},
                         {"accept", "__Take__"},
                         {"cancel", "No____way"},
                         {"filter", "Images"},
                         {"pattern", "*.[pP][nN][gG]"},
                         {"pattern", "*.[Jj][Pp][Gg]"},
                         {"filter", "Text_files"},
                         {"pattern", "*.[tT][xX][tT]"}},
                        kAllFiles)});
  LinuxDialog odd{};
  // In "[b" the bracket is put in a class of its own, giving "*.[[][bB]". Left bare, it would open
  // a class in the glob and no longer match a bracket.
  odd.filterList = kOddFilters;
  odd.filterCount = 2;
  cases.push_back({"empty extensions and a bracket", odd,
                   With({{"version", "1"},
                         {"action", "open"},
                         {"title", "Open File"},
                         {"filter", "Empty"},
                         {"pattern", "*."},
                         {"filter", "Gaps"},
                         {"pattern", "*.[aA]"},
                         {"pattern", "*."},
                         {"pattern", "*.[[][bB]"}},
                        kAllFiles)});
  LinuxDialog folder{};
  folder.directory = true;
  folder.folder = "/srv/d\xC3\xA9j\xC3\xA0";
  // The id is sent in decimal: 0x3a00007 is 60817415. The reader takes no hexadecimal, as the
  // refused "0x3a" further down shows.
  folder.parentWindow = Window(1, 0x3a00007);
  cases.push_back({"one folder, its start and an owner",
                   folder,
                   {{"version", "1"},
                    {"action", "folder"},
                    {"title", "Select Folder"},
                    {"folder", "/srv/d\xC3\xA9j\xC3\xA0"},
                    {"parent", "60817415"}}});
  // A window identifier: an X11 id as the parent, a Wayland handle as the
  // exported parent.
  folder.parentWindow = WindowHandle{2, const_cast<char*>("x11:3A00007")};
  // The identifier's hexadecimal digits may be upper case, and the result is the same decimal
  // parent as for the numeric handle above. Each push_back copies the dialog, so giving folder a
  // new owner leaves the earlier cases alone.
  cases.push_back({"one folder owned by an X11 identifier",
                   folder,
                   {{"version", "1"},
                    {"action", "folder"},
                    {"title", "Select Folder"},
                    {"folder", "/srv/d\xC3\xA9j\xC3\xA0"},
                    {"parent", "60817415"}}});
  // The "wayland:" prefix is dropped and the rest goes under a key of its own, so the reader can
  // tell a handle from an X11 number.
  folder.parentWindow = WindowHandle{2, const_cast<char*>("wayland:h-1_X")};
  cases.push_back({"one folder owned by a Wayland handle",
                   folder,
                   {{"version", "1"},
                    {"action", "folder"},
                    {"title", "Select Folder"},
                    {"folder", "/srv/d\xC3\xA9j\xC3\xA0"},
                    {"parent-wayland", "h-1_X"}}});
  LinuxDialog folders{};
  folders.directory = true;
  folders.multiple = true;
  folders.filterList = kFilters;  // folders take no filters
  folders.filterCount = 2;
  cases.push_back({"several folders",
                   folders,
                   {{"version", "1"},
                    {"action", "folder"},
                    {"multiple", "1"},
                    {"title", "Select Folders"}}});
  LinuxDialog save{};
  save.method = kSaveFile;
  save.multiple = true;  // no save dialog takes several
  save.filterList = kFilters;
  // A count of 1 with an array of two: only Images may appear, which shows that the count decides
  // and not the array.
  save.filterCount = 1;
  save.folder = "/tmp";
  // The byte FF is no UTF-8, and the reader refuses text that is not UTF-8. Replacing it lets the
  // dialog open with a slightly changed name instead of failing.
  save.name = "r\xFFport.csv";
  save.title = "Save \xE2\x82";
  // The largest id that fits in 32 bits, 4294967295, must still be sent.
  save.parentWindow = Window(1, 0xFFFFFFFFu);
  cases.push_back({"save: ill-formed texts become U+FFFD", save,
                   With({{"version", "1"},
                         {"action", "save"},
                         {"title", "Save \xEF\xBF\xBD"},
                         {"folder", "/tmp"},
                         {"name", "r\xEF\xBF\xBDport.csv"},
                         {"parent", "4294967295"},
                         {"filter", "Images"},
                         {"pattern", "*.[pP][nN][gG]"},
                         {"pattern", "*.[Jj][Pp][Gg]"},
                         {"extension", "png"}},
                        kAllFiles)});
  // Empty texts keep GTK's defaults (the title, that of the kind); no X11
  // window has an id of 0 or past 32 bits, and only kind 1 is a window.
  LinuxDialog empty{};
  // Each text here is an empty string and not null, and must be left out just as null is. An empty
  // folder sent as a field could not be an absolute path.
  empty.method = kSaveFile;
  empty.title = "";
  empty.acceptLabel = "";
  empty.cancelLabel = "";
  empty.name = "";
  empty.folder = "";
  // An X11 id of 0, a number whose kind says there is no owner, and an identifier that is null.
  // All three must give the same request, with no parent field.
  const WindowHandle noParents[] = {Window(1, 0), Window(0, 5), Window(2, 0)};
  for (const WindowHandle& parent : noParents) {
    empty.parentWindow = parent;
    cases.push_back(
        {"save: empty texts, no parent", empty,
         With({{"version", "1"}, {"action", "save"}, {"title", "Save File"}},
              kAllFiles)});
  }
  // 0x100000000 is one more than the largest 32-bit id. Where pointers have 32 bits the cast would
  // cut it to 0, which the loop above already covers, so the case runs only where the value fits.
  if (sizeof(uintptr_t) > 4) {
    empty.parentWindow = Window(1, static_cast<uintptr_t>(0x100000000ull));
    cases.push_back(
        {"save: an id past 32 bits", empty,
         With({{"version", "1"}, {"action", "save"}, {"title", "Save File"}},
              kAllFiles)});
  }
  AddExtrasCases(&cases);
  return cases;
}

// Compares whole requests byte by byte, so a field that is missing, added, repeated or out of
// order fails, and so does a lost NUL.
TEST(GtkRequest, EachDialogsSettingsBecomeItsFields) {
  for (const EncodeCase& c : EncodeCases()) {
    EXPECT_EQ(Request(c.dialog), Encode(c.fields)) << c.what;
  }
}

// Takes each request through the reader's two steps, finding its end and parsing it, then rebuilds
// the fields from the parsed struct. The rebuilding must follow the encoder's field order exactly,
// so a new field has to be added here at the same place as in the encoder.
TEST(GtkRequest, TheProgramReadsEveryRequestAsItWasMeant) {
  for (const EncodeCase& c : EncodeCases()) {
    std::string bytes = Request(c.dialog);
    // The scan keeps its progress from call to call, so every request starts with a fresh one. The
    // end it reports counts the closing NUL and is therefore the full size.
    ChooserScan scan{};
    EXPECT_EQ(chooser_request_end(&scan, bytes.data(), bytes.size()),
              bytes.size())
        << c.what;
    ChooserRequest r;
    // Stops the test on failure, since everything below reads r.
    ASSERT_EQ(chooser_parse_request(bytes.data(), bytes.size(), &r),
              CHOOSER_REQUEST_OK)
        << c.what;
    // What the program reads, written back as fields: the same request.
    Fields read = {{"version", "1"}};
    // Indexed by the parsed action, so the order must match the values of the reader's enum: open,
    // save, folder.
    const char* actions[] = {"open", "save", "folder"};
    read.push_back({"action", actions[r.action]});
    if (r.multiple) read.push_back({"multiple", "1"});
    // A null pointer means that the field was not in the request. An empty text would be written
    // back as a field with an empty value, so the two are not confused.
    const std::pair<const char*, const char*> texts[] = {{"title", r.title},
                                                         {"accept", r.accept},
                                                         {"cancel", r.cancel},
                                                         {"folder", r.folder},
                                                         {"name", r.name}};
    for (const auto& [key, value] : texts) {
      if (value != nullptr) read.push_back({key, value});
    }
    // 0 can stand for no parent because the reader refuses a request that says parent 0.
    if (r.parent != 0) read.push_back({"parent", std::to_string(r.parent)});
    if (r.parentWayland != nullptr) {
      read.push_back({"parent-wayland", r.parentWayland});
    }
    if (r.showHidden) read.push_back({"show-hidden", "1"});
    if (r.noOverwriteConfirmation) {
      read.push_back({"no-overwrite-confirmation", "1"});
    }
    // Patterns come before the extension, as the encoder writes them. For Images in a save dialog
    // that is two patterns, then png.
    for (size_t i = 0; i < r.filterCount; ++i) {
      read.push_back({"filter", r.filters[i].name});
      for (size_t k = 0; k < r.filters[i].patternCount; ++k) {
        read.push_back({"pattern", r.filters[i].patterns[k]});
      }
      if (r.filters[i].extension != nullptr) {
        read.push_back({"extension", r.filters[i].extension});
      }
    }
    // 0 is a valid current filter and cannot mean that there is none, so the number of filters
    // decides. Folder requests have no filters and so no such field.
    if (r.filterCount > 0) {
      read.push_back({"current-filter", std::to_string(r.currentFilter)});
    }
    for (size_t i = 0; i < r.choiceCount; ++i) {
      const ChooserChoice& choice = r.choices[i];
      read.push_back({"choice", choice.id});
      read.push_back({"choice-label", choice.label});
      // As GTK takes them: NULL-ended lists, none for a check box.
      EXPECT_EQ(choice.options == nullptr, choice.optionCount == 0) << c.what;
      for (size_t k = 0; k < choice.optionCount; ++k) {
        read.push_back({"option", choice.options[k]});
        read.push_back({"option-label", choice.optionLabels[k]});
      }
      // The lists hold one entry more than optionCount, the null that ends them; for the encoding
      // choice that is index 3. A check box has no lists, so there is nothing to index.
      if (choice.optionCount > 0) {
        EXPECT_EQ(choice.options[choice.optionCount], nullptr) << c.what;
        EXPECT_EQ(choice.optionLabels[choice.optionCount], nullptr) << c.what;
      }
      read.push_back({"choice-value", choice.value});
    }
    if (r.details) read.push_back({"details", "1"});
    // Compares against the bytes sent and not the expected fields, so this test checks that the
    // two sides agree whatever the encoder wrote.
    EXPECT_EQ(Encode(read), bytes) << c.what;
    chooser_request_free(&r);
  }
}

// Two empty values are included because each leaves two NULs in a row, as the end of the request
// does. Only a NUL where a key should start is the end.
TEST(GtkRequest, ItsEndIsFoundAsTheBytesComeIn) {
  std::string bytes = Encode({{"version", "1"},
                              {"action", "open"},
                              {"title", ""},
                              {"filter", ""},
                              {"pattern", "*"}});
  // Fed a byte at a time, it ends at its closing NUL and nowhere before:
  // an empty value is no end.
  ChooserScan scan{};
  // One scan is used throughout while the length grows, as when a pipe delivers a little at a
  // time. The request has 48 bytes, so lengths 1 to 47 must each give 0, meaning that more is
  // needed, and 48 gives 48.
  for (size_t length = 1; length < bytes.size(); ++length) {
    ASSERT_EQ(chooser_request_end(&scan, bytes.data(), length), 0u) << length;
  }
  EXPECT_EQ(chooser_request_end(&scan, bytes.data(), bytes.size()),
            bytes.size());
}

TEST(GtkRequest, TheProgramRefusesABadRequest) {
  // The start most cases build on: version and action are in order, so the fields added after them
  // are the reason for the refusal. Cases about saving or folders spell out their own start, as
  // the action may be given only once.
  const Fields good = {{"version", "1"}, {"action", "open"}};
  // Each case should break one rule and keep the others. The current filter "01" comes with two
  // filters, so that 1 would be in range and only its spelling is wrong; the parent 4294967296 is
  // just one past the largest id.
  struct Case {
    const char* what;
    // A std::string, because the requests contain NULs and their exact length matters: "" is no
    // bytes at all, while one NUL is a request without fields. The key without a value is made by
    // taking the closing NUL off a request and adding "title" and one NUL, so the bytes end where
    // the value should begin.
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"an empty request", std::string(1, '\0')},
      {"no version", Encode({{"action", "open"}})},
      {"another version", Encode({{"version", "2"}, {"action", "open"}})},
      {"version not first", Encode({{"action", "open"}, {"version", "1"}})},
      {"version twice", Encode(With(good, {{"version", "1"}}))},
      {"no action", Encode({{"version", "1"}})},
      {"an unknown action", Encode({{"version", "1"}, {"action", "pick"}})},
      {"action twice", Encode(With(good, {{"action", "save"}}))},
      {"an unknown key", Encode(With(good, {{"hidden", "1"}}))},
      {"title twice", Encode(With(good, {{"title", "a"}, {"title", "b"}}))},
      {"a title that is not UTF-8", Encode(With(good, {{"title", "\xC3("}}))},
      {"a surrogate in a label",
       Encode(With(good, {{"accept", "\xED\xA0\x80"}}))},
      {"multiple that is not 1", Encode(With(good, {{"multiple", "yes"}}))},
      {"several to save",
       Encode({{"version", "1"}, {"action", "save"}, {"multiple", "1"}})},
      {"a name to open", Encode(With(good, {{"name", "a.txt"}}))},
      {"a relative folder", Encode(With(good, {{"folder", "tmp"}}))},
      {"parent 0", Encode(With(good, {{"parent", "0"}}))},
      {"parent past 32 bits", Encode(With(good, {{"parent", "4294967296"}}))},
      {"parent in hex", Encode(With(good, {{"parent", "0x3a"}}))},
      {"an empty Wayland parent", Encode(With(good, {{"parent-wayland", ""}}))},
      {"a Wayland parent with a space",
       Encode(With(good, {{"parent-wayland", "a b"}}))},
      {"a Wayland parent that is not ASCII",
       Encode(With(good, {{"parent-wayland", "\xC3\xA9"}}))},
      {"two Wayland parents",
       Encode(With(good, {{"parent-wayland", "a"}, {"parent-wayland", "b"}}))},
      {"parent with a leading zero", Encode(With(good, {{"parent", "012"}}))},
      {"a pattern before any filter", Encode(With(good, {{"pattern", "*"}}))},
      {"an extension to open",
       Encode(With(good, {{"filter", "A"}, {"extension", "a"}}))},
      {"an extension before any filter",
       Encode({{"version", "1"}, {"action", "save"}, {"extension", "a"}})},
      {"two extensions of one filter", Encode({{"version", "1"},
                                               {"action", "save"},
                                               {"filter", "A"},
                                               {"extension", "a"},
                                               {"extension", "b"}})},
      {"an empty extension", Encode({{"version", "1"},
                                     {"action", "save"},
                                     {"filter", "A"},
                                     {"extension", ""}})},
      {"an extension with a slash", Encode({{"version", "1"},
                                            {"action", "save"},
                                            {"filter", "A"},
                                            {"extension", "a/b"}})},
      {"filters for folders",
       Encode({{"version", "1"}, {"action", "folder"}, {"filter", "A"}})},
      {"a current filter past the last",
       Encode(With(good, {{"filter", "A"}, {"current-filter", "1"}}))},
      {"a current filter without filters",
       Encode(With(good, {{"current-filter", "0"}}))},
      {"a current filter of 01",
       Encode(
           With(good,
                {{"filter", "A"}, {"filter", "B"}, {"current-filter", "01"}}))},
      {"show-hidden that is not 1", Encode(With(good, {{"show-hidden", "0"}}))},
      {"show-hidden twice",
       Encode(With(good, {{"show-hidden", "1"}, {"show-hidden", "1"}}))},
      {"no overwrite question to open",
       Encode(With(good, {{"no-overwrite-confirmation", "1"}}))},
      {"no overwrite question that is not 1",
       Encode({{"version", "1"},
               {"action", "save"},
               {"no-overwrite-confirmation", "yes"}})},
      {"details that are not 1", Encode(With(good, {{"details", "0"}}))},
      {"details twice",
       Encode(With(good, {{"details", "1"}, {"details", "1"}}))},
      {"a choice without a label",
       Encode(With(good, {{"choice", "a"}, {"choice-value", "true"}}))},
      {"a choice without a value",
       Encode(With(good, {{"choice", "a"}, {"choice-label", "A"}}))},
      {"a choice with an empty id",
       Encode(With(
           good,
           {{"choice", ""}, {"choice-label", "A"}, {"choice-value", "true"}}))},
      {"two choices of one id", Encode(With(good, {{"choice", "a"},
                                                   {"choice-label", "A"},
                                                   {"choice-value", "true"},
                                                   {"choice", "a"},
                                                   {"choice-label", "B"},
                                                   {"choice-value", "true"}}))},
      {"a label outside a choice", Encode(With(good, {{"choice-label", "A"}}))},
      {"an option outside a choice",
       Encode(With(good, {{"option", "x"}, {"option-label", "X"}}))},
      {"an option before the label",
       Encode(With(good, {{"choice", "a"},
                          {"option", "x"},
                          {"option-label", "X"},
                          {"choice-label", "A"},
                          {"choice-value", "x"}}))},
      {"an option without its label",
       Encode(With(good, {{"choice", "a"},
                          {"choice-label", "A"},
                          {"option", "x"},
                          {"choice-value", "x"}}))},
      {"an option with an empty id",
       Encode(With(good, {{"choice", "a"},
                          {"choice-label", "A"},
                          {"option", ""},
                          {"option-label", "X"},
                          {"choice-value", ""}}))},
      {"two options of one id", Encode(With(good, {{"choice", "a"},
                                                   {"choice-label", "A"},
                                                   {"option", "x"},
                                                   {"option-label", "X"},
                                                   {"option", "x"},
                                                   {"option-label", "Y"},
                                                   {"choice-value", "x"}}))},
      {"a check box neither true nor false",
       Encode(With(
           good,
           {{"choice", "a"}, {"choice-label", "A"}, {"choice-value", "1"}}))},
      {"a list's value not among its options",
       Encode(With(good, {{"choice", "a"},
                          {"choice-label", "A"},
                          {"option", "x"},
                          {"option-label", "X"},
                          {"choice-value", "true"}}))},
      {"another key inside a choice",
       Encode(With(good, {{"choice", "a"},
                          {"choice-label", "A"},
                          {"title", "T"},
                          {"choice-value", "true"}}))},
      {"a value after the choice ended",
       Encode(With(good, {{"choice", "a"},
                          {"choice-label", "A"},
                          {"choice-value", "true"},
                          {"choice-value", "false"}}))},
      {"a choice id that is not UTF-8",
       Encode(With(good, {{"choice", "\xFF"},
                          {"choice-label", "A"},
                          {"choice-value", "true"}}))},
      {"a key without its value",
       Encode(good).substr(0, Encode(good).size() - 1) + "title" +
           std::string(1, '\0')},
      {"bytes after the end", Encode(good) + "x"},
      {"cut short", Encode(good).substr(0, Encode(good).size() - 1)},
  };
  for (const Case& c : cases) {
    ChooserRequest r;
    // Every refusal has the same result, so a case cannot show which rule it met; the description
    // is printed to tell which one was let through.
    EXPECT_EQ(chooser_parse_request(c.bytes.data(), c.bytes.size(), &r),
              CHOOSER_REQUEST_BAD)
        << c.what;
  }
}

}  // namespace
