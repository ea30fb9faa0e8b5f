// The further settings in the portal's terms: a choice's initial value as
// the call names it, and what the portal's results name (the current
// filter, the choices' values) matched to the dialog's own. The portal is
// another process: whatever of its results is not exactly one of ours is
// left out, and what the dialog was preset to stays.

#include <string.h>

#include "pkr_filters.h"
#include "pkr_portal_internal.h"

namespace {

// Whether `theirs` is `ours` as the call sent it (made well-formed).
DialogResult SameAsSent(const char* ours, const char* theirs, bool* same) {
  LinuxText sent{};
  if (!PKRi_AppendWellFormedUtf8(&sent, ours)) {
    PKRi_TextFree(&sent);
    return Failed;
  }
  *same = strcmp(sent.data, theirs) == 0;
  PKRi_TextFree(&sent);
  return Chosen;
}

// Whether the portal's filter is `ours` exactly as the call named it: the
// same name, and the same glob patterns in the same order.
DialogResult IsFilter(const FilterItem& ours, const PortalFilter& theirs,
                      bool* same) {
  if (SameAsSent(ours.name, theirs.name, same) != Chosen) return Failed;
  if (!*same) return Chosen;
  LinuxText extensions{};
  if (!PKRi_AppendWellFormedUtf8(&extensions, ours.spec)) {
    PKRi_TextFree(&extensions);
    return Failed;
  }
  DialogResult result = Chosen;
  FilterSpecWalk<char> walk(extensions.data);
  const char* extension = nullptr;
  size_t length = 0;
  uint32_t i = 0;
  for (; *same && walk.Next(&extension, &length); ++i) {
    if (i == theirs.patternCount || theirs.patterns[i].kind != 0) {
      *same = false;
      break;
    }
    LinuxText pattern{};
    if (!PKRi_AppendExtensionPattern(&pattern, extension, length)) {
      PKRi_TextFree(&pattern);
      result = Failed;
      break;
    }
    *same = strcmp(pattern.data, theirs.patterns[i].text) == 0;
    PKRi_TextFree(&pattern);
  }
  if (result == Chosen && *same) *same = i == theirs.patternCount;
  PKRi_TextFree(&extensions);
  return result;
}

}  // namespace

const char* PKRi_PortalChoiceInitial(const DialogChoice& choice) {
  if (choice.itemCount == 0) return choice.initial != 0 ? "true" : "false";
  return choice.items[choice.initial].id;
}

DialogResult PKRi_PortalFilterIndex(const LinuxDialog& dialog,
                                    const PortalFilter& filter,
                                    uint32_t* outIndex) {
  *outIndex = PKR_NO_FILTER_INDEX;
  // A folder dialog was sent no filters.
  if (dialog.method == kOpenFile && dialog.directory) return Chosen;
  for (uint32_t i = 0; i < dialog.filterCount; ++i) {
    bool same = false;
    if (IsFilter(dialog.filterList[i], filter, &same) != Chosen) return Failed;
    if (same) {
      *outIndex = i;
      return Chosen;
    }
  }
  return Chosen;
}

DialogResult PKRi_PortalChoiceValue(const DialogExtras& extras, const char* id,
                                    const char* value, LinuxChosen* chosen) {
  for (uint32_t i = 0; i < extras.choiceCount; ++i) {
    const DialogChoice& choice = extras.choices[i];
    bool same = false;
    if (SameAsSent(choice.id, id, &same) != Chosen) return Failed;
    if (!same) continue;
    if (choice.itemCount == 0) {
      if (strcmp(value, "true") == 0) chosen->choiceValues[i] = 1;
      if (strcmp(value, "false") == 0) chosen->choiceValues[i] = 0;
      return Chosen;
    }
    for (uint32_t j = 0; j < choice.itemCount; ++j) {
      if (SameAsSent(choice.items[j].id, value, &same) != Chosen) return Failed;
      if (same) {
        chosen->choiceValues[i] = j;
        return Chosen;
      }
    }
    return Chosen;
  }
  return Chosen;
}
