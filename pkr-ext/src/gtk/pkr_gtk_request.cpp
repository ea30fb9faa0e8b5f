// The request the GTK chooser program is sent for one dialog.

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "pkr_filters.h"
#include "pkr_gtk_internal.h"
#include "pkr_gtk_protocol.h"
#include "pkr_linux_owner.h"
#include "pkr_linux_save_name.h"
#include "pkr_linux_titles.h"

namespace {

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// Appends `key`, its NUL, then what `value` appends and its NUL.
template <typename AppendValue>
bool Field(LinuxText* request, const char* key, AppendValue value) {
  return PKRi_TextAppend(request, key, strlen(key) + 1) && value() &&
         PKRi_TextAppend(request, "", 1);
}

bool TextField(LinuxText* request, const char* key, const char* value) {
  return Field(request, key,
               [&] { return PKRi_AppendWellFormedUtf8(request, value); });
}

bool LabelField(LinuxText* request, const char* key, const char* label) {
  return Field(request, key,
               [&] { return PKRi_AppendAcceptLabel(request, label); });
}

bool BytesField(LinuxText* request, const char* key, const char* value) {
  return Field(request, key,
               [&] { return PKRi_TextAppendString(request, value); });
}

// A filter's name, then one glob per extension of its comma list (an empty
// extension gives "*.", as on the portal); for a save dialog, the extension
// its name takes while the filter is current.
bool FilterFields(LinuxText* request, const FilterItem& filter, bool save) {
  LinuxText extensions{};
  bool ok = TextField(request, PKR_GTK_KEY_FILTER, filter.name) &&
            PKRi_AppendWellFormedUtf8(&extensions, filter.spec);
  FilterSpecWalk<char> walk(ok ? extensions.data : nullptr);
  const char* extension = nullptr;
  size_t length = 0;
  while (ok && walk.Next(&extension, &length)) {
    ok = Field(request, PKR_GTK_KEY_PATTERN, [&] {
      return PKRi_AppendExtensionPattern(request, extension, length);
    });
  }
  if (ok && save &&
      PKRi_DefaultExtension(extensions.data, &extension, &length)) {
    ok = Field(request, PKR_GTK_KEY_EXTENSION,
               [&] { return PKRi_TextAppend(request, extension, length); });
  }
  PKRi_TextFree(&extensions);
  return ok;
}

const char* ActionOf(const LinuxDialog& dialog) {
  if (dialog.method == kSaveFile) return PKR_GTK_ACTION_SAVE;
  return dialog.directory ? PKR_GTK_ACTION_FOLDER : PKR_GTK_ACTION_OPEN;
}

bool HasFlag(const LinuxDialog& dialog, uint32_t flag) {
  return dialog.extras != nullptr && (dialog.extras->flags & flag) != 0;
}

// The filter current at first: the caller's, or the first.
uint32_t CurrentFilter(const LinuxDialog& dialog) {
  if (dialog.extras == nullptr) return 0;
  uint32_t index = dialog.extras->filterIndex;
  return index < dialog.filterCount ? index : 0;
}

// A check box's or a list's fields: its id and label, a list's options,
// then what it shows at first.
bool ChoiceFields(LinuxText* request, const DialogChoice& choice) {
  bool ok = TextField(request, PKR_GTK_KEY_CHOICE, choice.id) &&
            TextField(request, PKR_GTK_KEY_CHOICE_LABEL, choice.label);
  for (uint32_t i = 0; ok && i < choice.itemCount; ++i) {
    ok = TextField(request, PKR_GTK_KEY_OPTION, choice.items[i].id) &&
         TextField(request, PKR_GTK_KEY_OPTION_LABEL, choice.items[i].label);
  }
  if (!ok) return false;
  if (choice.itemCount == 0) {
    return BytesField(
        request, PKR_GTK_KEY_CHOICE_VALUE,
        choice.initial != 0 ? PKR_GTK_CHECKED : PKR_GTK_UNCHECKED);
  }
  uint32_t initial = choice.initial < choice.itemCount ? choice.initial : 0;
  return TextField(request, PKR_GTK_KEY_CHOICE_VALUE, choice.items[initial].id);
}

}  // namespace

bool PKRi_AppendGtkRequest(LinuxText* request, const LinuxDialog& dialog) {
  bool ok = BytesField(request, PKR_GTK_KEY_VERSION, PKR_GTK_VERSION) &&
            BytesField(request, PKR_GTK_KEY_ACTION, ActionOf(dialog));
  bool save = dialog.method == kSaveFile;
  if (ok && dialog.multiple && !save) {
    ok = BytesField(request, PKR_GTK_KEY_MULTIPLE, PKR_GTK_YES);
  }
  ok = ok && TextField(request, PKR_GTK_KEY_TITLE, PKRi_DialogTitle(dialog));
  if (ok && IsPresent(dialog.acceptLabel)) {
    ok = LabelField(request, PKR_GTK_KEY_ACCEPT, dialog.acceptLabel);
  }
  if (ok && IsPresent(dialog.cancelLabel)) {
    ok = LabelField(request, PKR_GTK_KEY_CANCEL, dialog.cancelLabel);
  }
  if (ok && IsPresent(dialog.folder)) {
    ok = BytesField(request, PKR_GTK_KEY_FOLDER, dialog.folder);
  }
  if (ok && save && IsPresent(dialog.name)) {
    ok = TextField(request, PKR_GTK_KEY_NAME, dialog.name);
  }
  // An X11 window id is 32 bits: another value is no parent at all.
  uint32_t parent = PKRi_OwnerX11Window(dialog.parentWindow);
  if (ok && parent != 0) {
    char decimal[24];
    snprintf(decimal, sizeof decimal, "%" PRIu32, parent);
    ok = BytesField(request, PKR_GTK_KEY_PARENT, decimal);
  }
  const char* exported = PKRi_OwnerWaylandHandle(dialog.parentWindow);
  if (ok && exported != nullptr) {
    ok = TextField(request, PKR_GTK_KEY_PARENT_WAYLAND, exported);
  }
  if (ok && HasFlag(dialog, PKR_SHOW_HIDDEN)) {
    ok = BytesField(request, PKR_GTK_KEY_SHOW_HIDDEN, PKR_GTK_YES);
  }
  if (ok && save && HasFlag(dialog, PKR_NO_OVERWRITE_PROMPT)) {
    ok =
        BytesField(request, PKR_GTK_KEY_NO_OVERWRITE_CONFIRMATION, PKR_GTK_YES);
  }
  if (!dialog.directory) {
    // The caller's filters, "All files" last, the caller's current (the
    // first by default).
    for (uint32_t i = 0; ok && i < dialog.filterCount; ++i) {
      ok = FilterFields(request, dialog.filterList[i], save);
    }
    char current[24];
    snprintf(current, sizeof current, "%" PRIu32, CurrentFilter(dialog));
    ok = ok && BytesField(request, PKR_GTK_KEY_FILTER, PKRI_ALL_FILES_NAME) &&
         BytesField(request, PKR_GTK_KEY_PATTERN, "*") &&
         BytesField(request, PKR_GTK_KEY_CURRENT_FILTER, current);
  }
  if (dialog.extras != nullptr) {
    for (uint32_t i = 0; ok && i < dialog.extras->choiceCount; ++i) {
      ok = ChoiceFields(request, dialog.extras->choices[i]);
    }
  }
  if (ok && dialog.chosen != nullptr) {
    ok = BytesField(request, PKR_GTK_KEY_DETAILS, PKR_GTK_YES);
  }
  return ok && PKRi_TextAppend(request, "", 1);
}
