// zenity's and kdialog's argument lists: every setting of a dialog as the
// tool receives it, and each tool's own syntax inside an argument kept safe.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "pkr_cli_arguments.h"

namespace {

using Args = std::vector<std::string>;

// The second entry carries the awkward characters: '|' in its name, a space, a non-ASCII letter
// and parentheses in its extensions. The comma separates extensions, so it gives two patterns, one
// for "t x" and one for "ü(x)".
const FilterItem kFilters[] = {{"Images", "png,jpg"}, {"A|B", "t x,ü(x)"}};

LinuxDialog Dialog(DialogMethod method) {
  LinuxDialog dialog{};
  dialog.method = method;
  return dialog;
}

// Takes its dialog by value, so the caller's stays without filters. The count must follow kFilters
// when an entry is added; the dialog only points to the array.
LinuxDialog WithFilters(LinuxDialog dialog) {
  dialog.filterList = kFilters;
  dialog.filterCount = 2;
  return dialog;
}

// Runs either tool's builder, which share one signature, and copies the arguments into strings,
// because the CliArguments that holds them ends with this call.
Args Built(bool (*build)(const LinuxDialog&, const CliContext&, CliArguments*),
           const LinuxDialog& dialog, const CliContext& context) {
  CliArguments args;
  EXPECT_TRUE(build(dialog, context, &args));
  Args list;
  for (size_t i = 0; i < args.count(); ++i) list.push_back(args[i]);
  EXPECT_EQ(args.argv()[args.count()], nullptr) << "exec needs the null";
  return list;
}

struct Case {
  const char* what;
  LinuxDialog dialog;
  CliContext context;
  // The whole list in order, program name first, so an argument too many fails a case just as a
  // missing one does.
  Args expected;
};

// A null folder or title means the setting is not given, and its argument must then be absent or,
// for kdialog's start folder, empty.
LinuxDialog Open(bool multiple, bool directory, const char* folder,
                 const char* title) {
  LinuxDialog dialog = Dialog(kOpenFile);
  dialog.multiple = multiple;
  dialog.directory = directory;
  dialog.folder = folder;
  dialog.title = title;
  return dialog;
}

// Each save dialog carries kFilters, so the save cases check the filters along with the path made
// of folder and name.
LinuxDialog Save(const char* folder, const char* name) {
  LinuxDialog dialog = WithFilters(Dialog(kSaveFile));
  dialog.folder = folder;
  dialog.name = name;
  return dialog;
}

// The patterns of kFilters as both tools get them: each letter a class of
// both cases, a space in an extension (which separates patterns) a '?'.
constexpr char kZenityImages[] =
    "--file-filter=Images | *.[pP][nN][gG] *.[jJ][pP][gG]";
// '|' in a name would end it: the broken bar stands in.
constexpr char kZenityOther[] =
    "--file-filter=A\xC2\xA6"
    "B | *.[tT]?[xX] *.\xC3\xBC([xX])";
// Expected last whenever files are chosen, even with no filters given; folder dialogs get no
// filter at all.
constexpr char kZenityAll[] = "--file-filter=All files | *";

// The paths show how folder and name are joined: "/srv/a b" gains a closing slash, "/" is not
// doubled, "/srv/" with "report.csv" gives "/srv/report.csv", and a name without a folder is
// passed bare.
TEST(CliArguments, ZenityGetsEverySettingItCanTake) {
  const CliContext none{0, false, nullptr};
  const CliContext zenity3{0, true, nullptr};
  // The owner 0x400007 is expected in decimal, as --attach=4194311.
  const CliContext owned3{0x400007, true, nullptr};
  const CliContext owned4{0x400007, false, nullptr};
  // The byte 0xFF occurs nowhere in UTF-8, so U+FFFD (EF BF BD) must take its place while the
  // letters around it stay.
  LinuxDialog badTitle = Open(false, false, nullptr, "T\xFF!");
  const Case cases[] = {
      {"one file, nothing set",
       Open(false, false, nullptr, nullptr),
       none,
       {"zenity", "--file-selection", "--separator=//", kZenityAll}},
      {"files with filters, title and folder",
       WithFilters(Open(true, false, "/srv/a b", "Pick -x")),
       none,
       {"zenity", "--file-selection", "--title=Pick -x", "--multiple",
        "--separator=//", "--filename=/srv/a b/", kZenityImages, kZenityOther,
        kZenityAll}},
      {"folders: no filters",
       WithFilters(Open(true, true, "/", nullptr)),
       none,
       {"zenity", "--file-selection", "--multiple", "--directory",
        "--separator=//", "--filename=/"}},
      {"save on 3.x asks before replacing",
       Save("/srv/", "report.csv"),
       zenity3,
       {"zenity", "--file-selection", "--save", "--confirm-overwrite",
        "--separator=//", "--filename=/srv/report.csv", kZenityImages,
        kZenityOther, kZenityAll}},
      {"save on 4: GTK asks by itself",
       Save(nullptr, "report.csv"),
       none,
       {"zenity", "--file-selection", "--save", "--separator=//",
        "--filename=report.csv", kZenityImages, kZenityOther, kZenityAll}},
      {"save without a name",
       Save("/srv", nullptr),
       none,
       {"zenity", "--file-selection", "--save", "--separator=//",
        "--filename=/srv/", kZenityImages, kZenityOther, kZenityAll}},
      {"owner on 3.x",
       Open(false, true, nullptr, nullptr),
       owned3,
       {"zenity", "--file-selection", "--directory", "--separator=//",
        "--attach=4194311", "--modal"}},
      {"owner on 4: no --attach",
       Open(false, true, nullptr, nullptr),
       owned4,
       {"zenity", "--file-selection", "--directory", "--separator=//"}},
      {"an ill-formed title",
       badTitle,
       none,
       {"zenity", "--file-selection", "--title=T\xEF\xBF\xBD!",
        "--separator=//", kZenityAll}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Built(PKRi_ZenityArguments, c.dialog, c.context), c.expected)
        << c.what;
  }
}

constexpr char kKdialogFilters[] =
    "Images (*.[pP][nN][gG] *.[jJ][pP][gG])|"
    // Qt reads no '(' or non-ASCII letter between the parentheses: '?'.
    "A\xC2\xA6"
    "B (*.[tT]?[xX] *.??[xX]?)|All files (*)";

// The start folder is told by its position, so a file dialog without one needs an empty argument
// to keep the filters from being read as the folder. A folder dialog has nothing after it and
// leaves it out.
TEST(CliArguments, KdialogGetsEverySettingItCanTake) {
  const CliContext none{0, false, nullptr};
  const CliContext owned{0x400007, false, nullptr};
  const CliContext inHome{0, false, "/home/u"};
  LinuxDialog dashed = Open(false, false, nullptr, nullptr);
  // Must live as long as the cases, since copying the dialog copies only the pointer. The name
  // "-x\nline" is expected as " -x line": a space in front hides the dash, another replaces the
  // line break.
  const FilterItem dashedFilters[] = {{"-x\nline", "txt"}};
  dashed.filterList = dashedFilters;
  dashed.filterCount = 1;
  const Case cases[] = {
      {"one file, nothing set",
       Open(false, false, nullptr, nullptr),
       none,
       {"kdialog", "--getopenfilename", "", "All files (*)"}},
      {"files with everything",
       WithFilters(Open(true, false, "/srv/a b", "T")),
       owned,
       {"kdialog", "--title=T", "--attach=4194311", "--multiple",
        "--separate-output", "--getopenfilename", "/srv/a b/",
        kKdialogFilters}},
      {"folders: one folder, no filters",
       WithFilters(Open(true, true, "/srv", nullptr)),
       none,
       {"kdialog", "--getexistingdirectory", "/srv/"}},
      {"a folder, nothing set",
       Open(false, true, nullptr, nullptr),
       none,
       {"kdialog", "--getexistingdirectory"}},
      {"save in a folder",
       Save("/srv", "r.csv"),
       none,
       {"kdialog", "--getsavefilename", "/srv/r.csv", kKdialogFilters}},
      {"save: a bare name goes into the current folder",
       Save(nullptr, "r.csv"),
       inHome,
       {"kdialog", "--getsavefilename", "/home/u/r.csv", kKdialogFilters}},
      {"save: no current folder known",
       Save(nullptr, "r.csv"),
       none,
       {"kdialog", "--getsavefilename", "r.csv", kKdialogFilters}},
      {"a filter that would read as an option, and a line break",
       dashed,
       none,
       {"kdialog", "--getopenfilename", "",
        " -x line (*.[tT][xX][tT])|All files (*)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Built(PKRi_KdialogArguments, c.dialog, c.context), c.expected)
        << c.what;
  }
}

// The filter the extras make current goes first (both tools select their
// first by themselves); the others keep their order; "All files" stays last.
TEST(CliArguments, TheCurrentFilterGoesFirst) {
  const FilterItem filters[] = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
  struct OrderCase {
    // Counts from 0 within the given filters; "All files" is not among them.
    uint32_t filterIndex;
    const char* zenity[4];
    const char* kdialog;
  };
  // Index 1 expects B, A, C, which a rotation (B, C, A) would fail; index 2 expects C, A, B, which
  // a swap of first and current (C, B, A) would fail.
  const OrderCase cases[] = {
      {PKR_NO_FILTER_INDEX,
       {"A | *.[aA]", "B | *.[bB]", "C | *.[cC]", "All files | *"},
       "A (*.[aA])|B (*.[bB])|C (*.[cC])|All files (*)"},
      {0,
       {"A | *.[aA]", "B | *.[bB]", "C | *.[cC]", "All files | *"},
       "A (*.[aA])|B (*.[bB])|C (*.[cC])|All files (*)"},
      {1,
       {"B | *.[bB]", "A | *.[aA]", "C | *.[cC]", "All files | *"},
       "B (*.[bB])|A (*.[aA])|C (*.[cC])|All files (*)"},
      {2,
       {"C | *.[cC]", "A | *.[aA]", "B | *.[bB]", "All files | *"},
       "C (*.[cC])|A (*.[aA])|B (*.[bB])|All files (*)"},
  };
  const CliContext none{0, false, nullptr};
  for (const OrderCase& c : cases) {
    DialogExtras extras{};
    extras.filterIndex = c.filterIndex;
    for (DialogMethod method : {kOpenFile, kSaveFile}) {
      LinuxDialog dialog = Dialog(method);
      dialog.filterList = filters;
      dialog.filterCount = 3;
      dialog.extras = &extras;
      Args zenity = Built(PKRi_ZenityArguments, dialog, none);
      Args expected;
      for (const char* filter : c.zenity) {
        expected.push_back(std::string("--file-filter=") + filter);
      }
      // Only the last four arguments are compared, three filters and "All files", because those
      // before them differ between opening and saving.
      EXPECT_EQ(Args(zenity.end() - 4, zenity.end()), expected)
          << c.filterIndex;
      // kdialog's filters are a single argument, the last one, so back() holds the whole order.
      EXPECT_EQ(Built(PKRi_KdialogArguments, dialog, none).back(), c.kdialog)
          << c.filterIndex;
    }
  }
}

TEST(CliArguments, AnOwnerIsAnX11WindowOnAnX11DisplayOnly) {
  auto window = [](int64_t kind, uintptr_t id) {
    return WindowHandle{kind, reinterpret_cast<void*>(id)};
  };
  const char* x11[] = {"DISPLAY=:7", nullptr};
  PKR_UseEnvironment(x11);
  EXPECT_EQ(PKRi_CliOwnerWindow(window(1, 0x400007)), 0x400007u);
  EXPECT_EQ(PKRi_CliOwnerWindow(window(0, 0x400007)), 0u);
  // X11 ids leave their top three bits clear, so a value with bit 31 set cannot be a window.
  EXPECT_EQ(PKRi_CliOwnerWindow(window(1, 0x80000000u)), 0u);
  // An empty DISPLAY counts as no X11 display, even for a handle of the kind accepted above.
  const char* wayland[] = {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=", nullptr};
  PKR_UseEnvironment(wayland);
  EXPECT_EQ(PKRi_CliOwnerWindow(window(1, 0x400007)), 0u);
  // Takes the test's environment away again, so that later tests do not see it. The answer must
  // then be 0 even if the test process itself has a DISPLAY.
  PKR_UseEnvironment(nullptr);
  EXPECT_EQ(PKRi_CliOwnerWindow(window(1, 0x400007)), 0u);

  // Only a save dialog or an owner makes zenity's version matter.
  EXPECT_TRUE(PKRi_ZenityWantsVersion(Dialog(kSaveFile), 0));
  // An owner adds --attach and --modal on 3.x only, as saving adds --confirm-overwrite there. A
  // plain open dialog gets the same list for both versions, so it can do without asking.
  EXPECT_TRUE(PKRi_ZenityWantsVersion(Dialog(kOpenFile), 7));
  EXPECT_FALSE(PKRi_ZenityWantsVersion(Dialog(kOpenFile), 0));
}

}  // namespace
