// The dialog's extras on Windows: flags, the first filter, a client GUID
// for a remembered place, check boxes and lists as the dialog's custom
// controls, and what the user left in them, handed over as details.
//
// Choice i has the control id 2i + 2; a list's label is a visual group of
// id 2i + 3 around its combo box, whose entry j has the item id j + 1.

#include "pkr.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

thread_local const DialogExtras* t_extras = nullptr;
thread_local DialogDetails* t_details = nullptr;

DWORD ControlId(uint32_t choice) { return 2 * choice + 2; }
DWORD GroupId(uint32_t choice) { return 2 * choice + 3; }

bool IsList(const DialogChoice& choice) { return choice.itemCount != 0; }

uint32_t ChoiceCount() {
  return t_extras != nullptr && t_extras->choices != nullptr
             ? t_extras->choiceCount
             : 0;
}

// One UTF-16 buffer for all the labels of a dialog's controls, grown to
// the longest: the dialog copies a label during the call that takes it.
struct WideLabel {
  WCHAR* text = nullptr;
  int room = 0;  // in UTF-16 units
};

// Room for the usual label without growing.
constexpr int kWideLabelRoom = 64;

// Calls `add` with `text` in UTF-16, in `label`; records `failure` when the
// dialog refuses.
template <typename Add>
DialogResult WithWideText(WideLabel* label, const char* text,
                          const char* failure, Add add) {
  int needed = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  PKRI_CHECK(needed);
  if (needed > label->room) {
    int room = needed > kWideLabelRoom ? needed : kWideLabelRoom;
    WCHAR* grown = static_cast<WCHAR*>(
        PKRi_Malloc(static_cast<size_t>(room) * sizeof(WCHAR)));
    if (grown == nullptr) return Failed;
    if (label->text != nullptr) PKRi_Free(label->text);
    label->text = grown;
    label->room = room;
  }
  int converted =
      MultiByteToWideChar(CP_UTF8, 0, text, -1, label->text, needed);
  PKRI_CHECK(converted == needed);
  (void)converted;
  HRESULT hr = add(label->text);
  if (FAILED(hr)) {
    PKRi_SetError(failure);
    return Failed;
  }
  return Chosen;
}

DialogResult Check(HRESULT hr, const char* failure) {
  if (FAILED(hr)) {
    PKRi_SetError(failure);
    return Failed;
  }
  return Chosen;
}

DialogResult AddCheckBox(IFileDialogCustomize* customize, WideLabel* wide,
                         uint32_t index, const DialogChoice& choice) {
  return WithWideText(
      wide, choice.label, msg::kAddCheckButtonFailed, [&](const WCHAR* label) {
        return customize->AddCheckButton(ControlId(index), label,
                                         choice.initial != 0 ? TRUE : FALSE);
      });
}

// A combo box inside a group that carries its label, its entries, and the
// initial entry selected.
DialogResult AddList(IFileDialogCustomize* customize, WideLabel* wide,
                     uint32_t index, const DialogChoice& choice) {
  DWORD id = ControlId(index);
  DialogResult result =
      WithWideText(wide, choice.label, msg::kStartVisualGroupFailed,
                   [&](const WCHAR* label) {
                     return customize->StartVisualGroup(GroupId(index), label);
                   });
  if (result == Chosen) {
    result = Check(customize->AddComboBox(id), msg::kAddComboBoxFailed);
  }
  for (uint32_t j = 0; result == Chosen && j < choice.itemCount; ++j) {
    result = WithWideText(wide, choice.items[j].label,
                          msg::kAddControlItemFailed, [&](const WCHAR* label) {
                            return customize->AddControlItem(id, j + 1, label);
                          });
  }
  if (result == Chosen) {
    result = Check(customize->SetSelectedControlItem(id, choice.initial + 1),
                   msg::kSetSelectedControlItemFailed);
  }
  if (result == Chosen) {
    result = Check(customize->EndVisualGroup(), msg::kEndVisualGroupFailed);
  }
  return result;
}

DialogResult AddControls(IFileDialog* dialog, DialogControls* controls) {
  uint32_t count = ChoiceCount();
  if (count == 0) return Chosen;
  IFileDialogCustomize* customize = nullptr;
  HRESULT hr = dialog->QueryInterface(IID_IFileDialogCustomize,
                                      reinterpret_cast<void**>(&customize));
  // A dialog without custom controls shows none: the choices keep their
  // initial values.
  if (hr == E_NOINTERFACE) return Chosen;
  if (FAILED(hr)) {
    PKRi_SetError(msg::kGetCustomizeFailed);
    return Failed;
  }
  controls->customize = customize;
  WideLabel wide;
  DialogResult result = Chosen;
  for (uint32_t i = 0; result == Chosen && i < count; ++i) {
    const DialogChoice& choice = t_extras->choices[i];
    result = IsList(choice) ? AddList(customize, &wide, i, choice)
                            : AddCheckBox(customize, &wide, i, choice);
  }
  if (wide.text != nullptr) PKRi_Free(wide.text);
  return result;
}

// A choice's value as the dialog holds it. An entry the list does not have
// (a Shell that answers oddly) leaves the initial one.
DialogResult ReadChoice(IFileDialogCustomize* customize, uint32_t index,
                        const DialogChoice& choice, uint32_t* value) {
  if (!IsList(choice)) {
    BOOL checked = FALSE;
    if (FAILED(customize->GetCheckButtonState(ControlId(index), &checked))) {
      PKRi_SetError(msg::kGetCheckButtonStateFailed);
      return Failed;
    }
    *value = checked != FALSE ? 1 : 0;
    return Chosen;
  }
  DWORD item = 0;
  if (FAILED(customize->GetSelectedControlItem(ControlId(index), &item))) {
    PKRi_SetError(msg::kGetSelectedControlItemFailed);
    return Failed;
  }
  *value = item >= 1 && item <= choice.itemCount ? item - 1 : choice.initial;
  return Chosen;
}

}  // namespace

void PKR_UseExtras(const DialogExtras* extras, DialogDetails* details) {
  t_extras = extras;
  t_details = details;
}

FILEOPENDIALOGOPTIONS PKRi_ExtraOptions(FILEOPENDIALOGOPTIONS options,
                                        bool save) {
  if (t_extras == nullptr) return options;
  uint32_t flags = t_extras->flags;
  if ((flags & PKR_SHOW_HIDDEN) != 0) options |= FOS_FORCESHOWHIDDEN;
  if ((flags & PKR_NO_ADD_TO_RECENT) != 0) options |= FOS_DONTADDTORECENT;
  if (save && (flags & PKR_NO_OVERWRITE_PROMPT) != 0) {
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT);
  }
  return options;
}

uint32_t PKRi_FirstFilter(uint32_t filterCount) {
  if (t_extras == nullptr || t_extras->filterIndex >= filterCount) return 0;
  return t_extras->filterIndex;
}

DialogResult PKRi_SetUpExtras(IFileDialog* dialog, DialogControls* controls) {
  if (t_extras == nullptr) return Chosen;
  const char* name = t_extras->rememberAs;
  if (name != nullptr && name[0] != 0 &&
      FAILED(dialog->SetClientGuid(PKRi_NameGuid(name)))) {
    PKRi_SetError(msg::kSetClientGuidFailed);
    return Failed;
  }
  return AddControls(dialog, controls);
}

DialogResult PKRi_ReadDetails(IFileDialog* dialog,
                              const DialogControls* controls,
                              uint32_t filterCount, ChosenDetails* chosen) {
  if (t_details == nullptr) return Chosen;
  uint32_t count = ChoiceCount();
  if (count != 0 && t_details->choiceValues != nullptr) {
    chosen->choiceValues = static_cast<uint32_t*>(
        PKRi_Malloc(static_cast<size_t>(count) * sizeof(uint32_t)));
    if (chosen->choiceValues == nullptr) return Failed;
    for (uint32_t i = 0; i < count; ++i) {
      const DialogChoice& choice = t_extras->choices[i];
      chosen->choiceValues[i] = choice.initial;
      if (controls->customize != nullptr &&
          ReadChoice(controls->customize, i, choice,
                     &chosen->choiceValues[i]) != Chosen) {
        return Failed;
      }
    }
  }
  chosen->filterIndex = PKR_NO_FILTER_INDEX;
  if (filterCount != 0) {
    UINT typeIndex = 0;
    if (FAILED(dialog->GetFileTypeIndex(&typeIndex))) {
      PKRi_SetError(msg::kGetFileTypeIndexFailed);
      return Failed;
    }
    // 1-based; "All files", after the filters, and anything else is no
    // filter of the caller's.
    if (typeIndex >= 1 && typeIndex <= filterCount) {
      chosen->filterIndex = typeIndex - 1;
    }
  }
  chosen->read = true;
  return Chosen;
}

void PKRi_ReleaseControls(DialogControls* controls) {
  if (controls->customize != nullptr) controls->customize->Release();
  controls->customize = nullptr;
}

void PKRi_DeliverDetails(ChosenDetails* chosen, DialogResult result) {
  if (result == Chosen && chosen->read) {
    PKRI_CHECK(t_details);
    t_details->filterIndex = chosen->filterIndex;
    if (chosen->choiceValues != nullptr) {
      for (uint32_t i = 0; i < ChoiceCount(); ++i) {
        t_details->choiceValues[i] = chosen->choiceValues[i];
      }
    }
  }
  if (chosen->choiceValues != nullptr) PKRi_Free(chosen->choiceValues);
  chosen->choiceValues = nullptr;
  chosen->read = false;
}
