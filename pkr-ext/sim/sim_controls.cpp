// The custom controls of a simulated dialog; see sim_controls.h.

#include "sim_controls.h"

#include "sim_state.h"

namespace sim::detail {

namespace {

// A label as the record of what the dialog showed keeps it; nothing reads
// it while no record is kept.
std::string LabelText(LPCWSTR label) {
  // While recording is off the label stays empty, which changes nothing for the checks: ids and
  // kinds decide whether a call is refused, and a null label is turned away before this runs.
  return GetState().recording ? ToUtf8(label) : std::string();
}

bool HasItem(const ShownControl& combo, DWORD item) {
  // Item ids need to be unique only within one combo box, so the search stays inside the given
  // one; two combo boxes may both have an item 1.
  for (const ControlItem& entry : combo.items) {
    if (entry.id == item) return true;
  }
  return false;
}

}  // namespace

const ShownControl* CustomControls::Find(DWORD id) const {
  // Add refuses an id that is taken, so the first match is the only one. The pointer leads into
  // the vector and goes stale once another control is pushed.
  for (const ShownControl& control : controls_) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

ShownControl* CustomControls::Find(DWORD id) {
  for (ShownControl& control : controls_) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

HRESULT CustomControls::Add(ShownControl control) {
  // Check buttons, combo boxes and groups share one id space, and this is where it is kept unique.
  // The freeze is tested here too, so it stops new controls but not calls that change existing
  // ones.
  if (frozen_ || Find(control.id) != nullptr) return E_UNEXPECTED;
  control.inGroup = groupOpen_;
  control.group = groupOpen_ ? group_ : 0;
  controls_.push_back(std::move(control));
  return S_OK;
}

HRESULT CustomControls::AddCheckButton(DWORD id, LPCWSTR label, BOOL checked) {
  if (label == nullptr) return E_INVALIDARG;
  ShownControl control;
  control.kind = ShownControl::Kind::Check;
  control.id = id;
  control.label = LabelText(label);
  control.checked = checked != FALSE;
  return Add(std::move(control));
}

HRESULT CustomControls::AddComboBox(DWORD id) {
  ShownControl control;
  control.kind = ShownControl::Kind::Combo;
  control.id = id;
  return Add(std::move(control));
}

HRESULT CustomControls::StartVisualGroup(DWORD id, LPCWSTR label) {
  if (label == nullptr) return E_INVALIDARG;
  if (groupOpen_) return E_UNEXPECTED;
  ShownControl control;
  control.kind = ShownControl::Kind::Group;
  control.id = id;
  control.label = LabelText(label);
  // The group is added before it is marked open, so its own entry has inGroup false. Controls
  // added next carry its id: after group 10, check button 11 is kept with group 10.
  HRESULT hr = Add(std::move(control));
  if (SUCCEEDED(hr)) {
    groupOpen_ = true;
    group_ = id;
  }
  return hr;
}

HRESULT CustomControls::EndVisualGroup() {
  groupOpen_ = false;
  group_ = 0;
  return S_OK;
}

HRESULT CustomControls::AddControlItem(DWORD id, DWORD item, LPCWSTR label) {
  if (label == nullptr) return E_INVALIDARG;
  ShownControl* combo = Find(id);
  if (combo == nullptr) return E_FAIL;
  if (combo->kind != ShownControl::Kind::Combo) return E_NOINTERFACE;
  // Lookups go by item id alone, so a second item with the same id could not be told from the
  // first.
  if (HasItem(*combo, item)) return E_INVALIDARG;
  combo->items.push_back(ControlItem{item, LabelText(label)});
  return S_OK;
}

HRESULT CustomControls::SetSelectedControlItem(DWORD id, DWORD item) {
  ShownControl* combo = Find(id);
  if (combo == nullptr || combo->kind != ShownControl::Kind::Combo ||
      !HasItem(*combo, item)) {
    return E_INVALIDARG;
  }
  combo->hasSelection = true;
  combo->selected = item;
  return S_OK;
}

HRESULT CustomControls::GetCheckButtonState(DWORD id, BOOL* checked) const {
  // The id and kind are checked before the pointer, so a bad id gives E_INVALIDARG even when
  // `checked` is null.
  const ShownControl* control = Find(id);
  if (control == nullptr || control->kind != ShownControl::Kind::Check) {
    return E_INVALIDARG;
  }
  if (checked == nullptr) return E_POINTER;
  *checked = control->checked ? TRUE : FALSE;
  return S_OK;
}

HRESULT CustomControls::GetSelectedControlItem(DWORD id, DWORD* item) const {
  const ShownControl* combo = Find(id);
  if (combo == nullptr) return E_FAIL;
  if (combo->kind != ShownControl::Kind::Combo) return E_NOTIMPL;
  if (item == nullptr) return E_POINTER;
  // The flag is needed because 0 is a valid item id, so `selected` alone cannot tell "item 0" from
  // "nothing selected".
  if (!combo->hasSelection) return E_FAIL;
  *item = combo->selected;
  return S_OK;
}

bool CustomControls::Apply(const std::map<DWORD, Answer::ControlState>& states,
                           std::string* problem) {
  // The first pass only checks, so that a bad entry leaves the earlier ones unapplied. With check
  // button 5 present and control 7 absent, an answer naming both fails at 7 and 5 keeps its state.
  for (const auto& entry : states) {
    const ShownControl* control = Find(entry.first);
    const Answer::ControlState& state = entry.second;
    std::string id = std::to_string(entry.first);
    if (control == nullptr) {
      *problem = "the user set control " + id + ", which the dialog lacks";
      return false;
    }
    if (state.isCheck && control->kind != ShownControl::Kind::Check) {
      *problem = "the user checked control " + id + ", no check button";
      return false;
    }
    if (!state.isCheck && (control->kind != ShownControl::Kind::Combo ||
                           !HasItem(*control, state.item))) {
      *problem = "the user chose item " + std::to_string(state.item) +
                 " of control " + id + ", which has no such item";
      return false;
    }
  }
  // The first pass has found each id and its kind, so Find cannot give null here. The freeze does
  // not matter: states change, but no control is added.
  for (const auto& entry : states) {
    ShownControl* control = Find(entry.first);
    if (entry.second.isCheck) {
      control->checked = entry.second.checked;
    } else {
      control->hasSelection = true;
      control->selected = entry.second.item;
    }
  }
  return true;
}

}  // namespace sim::detail
