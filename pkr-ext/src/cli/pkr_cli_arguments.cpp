// zenity's and kdialog's argument lists, made from a dialog.

#include "pkr_cli_arguments.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pkr_filters.h"

namespace {

// U+00A6 BROKEN BAR: shows like the '|' that both tools read as a
// separator inside a filter's text.
constexpr char kBarStandIn[] = "\xC2\xA6";
constexpr char kAllFilesName[] = PKRI_ALL_FILES_NAME;

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// `option` followed by `text` made well-formed UTF-8, as one argument.
bool AddOptionText(CliArguments* args, const char* option, const char* text) {
  LinuxText argument{};
  bool ok = PKRi_TextAppendString(&argument, option) &&
            PKRi_AppendWellFormedUtf8(&argument, text);
  if (!ok) {
    PKRi_TextFree(&argument);
    return false;
  }
  return args->Take(&argument);
}

bool AddOwner(CliArguments* args, uint32_t window) {
  char option[32];
  snprintf(option, sizeof option, "--attach=%u", window);
  return args->Add(option);
}

// The folder's bytes, then '/' unless it ends with one.
bool AppendFolder(LinuxText* text, const char* folder) {
  size_t length = strlen(folder);
  if (!PKRi_TextAppend(text, folder, length)) return false;
  bool endsWithSlash = length > 0 && folder[length - 1] == '/';
  return endsWithSlash || PKRi_TextAppendChar(text, '/');
}

// A filter's name, each '|' shown by its stand-in; with `oneLine`, each
// line break a space too (kdialog also splits its filters at them).
bool AppendFilterName(LinuxText* text, const char* name, bool oneLine) {
  LinuxText wellFormed{};
  bool ok = PKRi_AppendWellFormedUtf8(&wellFormed, name);
  for (size_t i = 0; ok && i < wellFormed.length; ++i) {
    char c = wellFormed.data[i];
    if (c == '|') {
      ok = PKRi_TextAppendString(text, kBarStandIn);
    } else if (oneLine && (c == '\n' || c == '\r')) {
      ok = PKRi_TextAppendChar(text, ' ');
    } else {
      ok = PKRi_TextAppendChar(text, c);
    }
  }
  PKRi_TextFree(&wellFormed);
  return ok;
}

// What Qt reads between the parentheses of a name filter: anything else
// there makes it take the whole filter for a list of patterns.
bool QtPatternByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  return c != '\0' && strchr("_.,*?+;#-[]@{}/!<>$%&=^~:", c) != nullptr;
}

// One extension's case-blind pattern (PKRi_AppendExtensionPattern), with
// each character the tool cannot hold in a pattern written as '?', which
// matches any one character there: a space, which separates patterns for
// both tools, and for kdialog (`qt`) whatever Qt's filter syntax refuses,
// '|' included.
bool AppendPattern(LinuxText* text, const char* extension, size_t length,
                   bool qt) {
  LinuxText pattern{};
  bool ok = PKRi_AppendExtensionPattern(&pattern, extension, length);
  for (size_t i = 0; ok && i < pattern.length; ++i) {
    unsigned char c = static_cast<unsigned char>(pattern.data[i]);
    bool keep = qt ? QtPatternByte(c) : c != ' ';
    if (keep) {
      ok = PKRi_TextAppendChar(text, static_cast<char>(c));
      continue;
    }
    // A character of several bytes is one '?': the text is well-formed, so
    // its continuation bytes follow its lead byte.
    while (i + 1 < pattern.length &&
           (static_cast<unsigned char>(pattern.data[i + 1]) & 0xC0) == 0x80) {
      ++i;
    }
    ok = PKRi_TextAppendChar(text, '?');
  }
  PKRi_TextFree(&pattern);
  return ok;
}

// The filter's patterns, separated by spaces.
bool AppendPatterns(LinuxText* text, const char* spec, bool qt) {
  LinuxText extensions{};
  bool ok = PKRi_AppendWellFormedUtf8(&extensions, spec);
  FilterSpecWalk<char> walk(ok ? extensions.data : nullptr);
  const char* extension = nullptr;
  size_t length = 0;
  for (bool first = true; ok && walk.Next(&extension, &length); first = false) {
    ok = (first || PKRi_TextAppendChar(text, ' ')) &&
         AppendPattern(text, extension, length, qt);
  }
  PKRi_TextFree(&extensions);
  return ok;
}

// --- zenity ------------------------------------------------------------------

// --file-filter=NAME | PATTERN PATTERN: zenity takes the name up to the
// first '|' and splits the rest at spaces.
bool AddZenityFilter(CliArguments* args, const char* name, const char* spec) {
  LinuxText filter{};
  bool ok = PKRi_TextAppendString(&filter, "--file-filter=") &&
            AppendFilterName(&filter, name, false) &&
            PKRi_TextAppendString(&filter, " | ") &&
            (spec != nullptr ? AppendPatterns(&filter, spec, false)
                             : PKRi_TextAppendChar(&filter, '*'));
  if (!ok) {
    PKRi_TextFree(&filter);
    return false;
  }
  return args->Take(&filter);
}

// --filename: a folder ends with '/' (zenity opens in it); a save dialog's
// name goes after it (zenity takes a name without a folder as it is).
bool AddZenityStart(CliArguments* args, const LinuxDialog& dialog) {
  bool name = dialog.method == kSaveFile && IsPresent(dialog.name);
  if (dialog.folder == nullptr && !name) return true;
  LinuxText start{};
  bool ok = PKRi_TextAppendString(&start, "--filename=") &&
            (dialog.folder == nullptr || AppendFolder(&start, dialog.folder)) &&
            (!name || PKRi_AppendWellFormedUtf8(&start, dialog.name));
  if (!ok) {
    PKRi_TextFree(&start);
    return false;
  }
  return args->Take(&start);
}

// --- kdialog -----------------------------------------------------------------

// NAME (PATTERN PATTERN)|...|All files (*): Qt's name filters, which kdialog
// splits at '|' and line breaks.
bool AppendKdialogFilters(LinuxText* text, const LinuxDialog& dialog) {
  bool ok = true;
  for (uint32_t i = 0; ok && i < dialog.filterCount; ++i) {
    const FilterItem& filter = dialog.filterList[PKRi_CliFilterAt(dialog, i)];
    ok = AppendFilterName(text, filter.name, true) &&
         PKRi_TextAppendString(text, " (") &&
         AppendPatterns(text, filter.spec, true) &&
         PKRi_TextAppendString(text, ")|");
  }
  ok = ok && PKRi_TextAppendString(text, kAllFilesName) &&
       PKRi_TextAppendString(text, " (*)");
  // An argument that starts with '-' would be read as an option (and an
  // unknown one ends kdialog with the exit code of a cancel).
  if (ok && text->data[0] == '-') {
    LinuxText spaced{};
    ok = PKRi_TextAppendChar(&spaced, ' ') &&
         PKRi_TextAppend(&spaced, text->data, text->length);
    PKRi_TextFree(text);
    *text = spaced;
  }
  return ok;
}

// Where the dialog opens: the folder, and for a save dialog the preset name
// in it (kdialog ignores a name without a folder, so the current one is
// taken then). Empty for neither.
bool AppendKdialogStart(LinuxText* text, const LinuxDialog& dialog,
                        const char* currentFolder) {
  const char* folder = dialog.folder;
  bool name = dialog.method == kSaveFile && IsPresent(dialog.name);
  if (folder == nullptr && name) folder = currentFolder;
  if (folder != nullptr && !AppendFolder(text, folder)) return false;
  if (name) return PKRi_AppendWellFormedUtf8(text, dialog.name);
  return PKRi_TextAppend(text, "", 0);
}

}  // namespace

CliArguments::~CliArguments() {
  for (size_t i = 0; i < count_; ++i) PKRi_Free(items_[i]);
  if (items_ != nullptr) PKRi_Free(items_);
}

bool CliArguments::Take(LinuxText* text) {
  char* item = PKRi_TextRelease(text);
  if (item == nullptr) {
    PKRi_TextFree(text);
    return false;
  }
  if (count_ + 2 > capacity_) {
    size_t capacity = capacity_ < 8 ? 8 : capacity_ * 2;
    char** items = static_cast<char**>(PKRi_Malloc(capacity * sizeof(char*)));
    if (items == nullptr) {
      PKRi_Free(item);
      return false;
    }
    if (items_ != nullptr) {
      memcpy(items, items_, count_ * sizeof(char*));
      PKRi_Free(items_);
    }
    items_ = items;
    capacity_ = capacity;
  }
  items_[count_++] = item;
  items_[count_] = nullptr;
  return true;
}

bool CliArguments::Add(const char* text) {
  LinuxText copy{};
  if (!PKRi_TextAppendString(&copy, text)) return false;
  return Take(&copy);
}

uint32_t PKRi_CliOwnerWindow(WindowHandle parentWindow) {
  if (parentWindow.kind != 1) return 0;
  const char* display = PKRi_GetEnv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return 0;
  uintptr_t id = reinterpret_cast<uintptr_t>(parentWindow.handle);
  // zenity reads a signed 32-bit number; X11 ids have 29 bits.
  return id <= 0x7FFFFFFF ? static_cast<uint32_t>(id) : 0;
}

uint32_t PKRi_CliFilterAt(const LinuxDialog& dialog, uint32_t position) {
  uint32_t first = dialog.extras != nullptr ? dialog.extras->filterIndex
                                            : PKR_NO_FILTER_INDEX;
  if (first >= dialog.filterCount) return position;
  if (position == 0) return first;
  return position <= first ? position - 1 : position;
}

bool PKRi_ZenityWantsVersion(const LinuxDialog& dialog, uint32_t ownerWindow) {
  return dialog.method == kSaveFile || ownerWindow != 0;
}

bool PKRi_ZenityArguments(const LinuxDialog& dialog, const CliContext& context,
                          CliArguments* args) {
  bool save = dialog.method == kSaveFile;
  bool folders = !save && dialog.directory;
  bool ok = args->Add("zenity") && args->Add("--file-selection") &&
            (!IsPresent(dialog.title) ||
             AddOptionText(args, "--title=", dialog.title));
  if (ok && !save && dialog.multiple) ok = args->Add("--multiple");
  if (ok && folders) ok = args->Add("--directory");
  if (ok && save) {
    ok = args->Add("--save") &&
         (!context.zenity3 || args->Add("--confirm-overwrite"));
  }
  // Also for one path: two paths in the answer then show as a bad one.
  ok = ok && AddOptionText(args, "--separator=", kZenitySeparator) &&
       AddZenityStart(args, dialog);
  if (!folders) {
    for (uint32_t i = 0; ok && i < dialog.filterCount; ++i) {
      const FilterItem& filter = dialog.filterList[PKRi_CliFilterAt(dialog, i)];
      ok = AddZenityFilter(args, filter.name, filter.spec);
    }
    ok = ok && AddZenityFilter(args, kAllFilesName, nullptr);
  }
  if (ok && context.zenity3 && context.ownerWindow != 0) {
    ok = AddOwner(args, context.ownerWindow) && args->Add("--modal");
  }
  return ok;
}

bool PKRi_KdialogArguments(const LinuxDialog& dialog, const CliContext& context,
                           CliArguments* args) {
  bool save = dialog.method == kSaveFile;
  bool folders = !save && dialog.directory;
  bool ok = args->Add("kdialog") &&
            (!IsPresent(dialog.title) ||
             AddOptionText(args, "--title=", dialog.title)) &&
            (context.ownerWindow == 0 || AddOwner(args, context.ownerWindow));
  // Its folder dialog picks one folder only.
  if (ok && !save && !folders && dialog.multiple) {
    ok = args->Add("--multiple") && args->Add("--separate-output");
  }
  ok = ok && args->Add(save      ? "--getsavefilename"
                       : folders ? "--getexistingdirectory"
                                 : "--getopenfilename");
  LinuxText start{};
  ok = ok && AppendKdialogStart(&start, dialog, context.currentFolder);
  if (ok && (!folders || start.length > 0)) {
    ok = args->Take(&start);
  }
  PKRi_TextFree(&start);
  if (ok && !folders) {
    LinuxText filters{};
    ok = AppendKdialogFilters(&filters, dialog) && args->Take(&filters);
    PKRi_TextFree(&filters);
  }
  return ok;
}
