// The custom controls of one simulated dialog (IFileDialogCustomize): check
// buttons, combo boxes with their items and the visual groups that label
// them, with the codes the Shell gives for each misuse (as measured with
// Wine's Shell). The dialog journals each call and takes its faults; this
// only keeps the controls.
#ifndef SIM_CONTROLS_H_
#define SIM_CONTROLS_H_

#include <string>
#include <vector>

#include "sim_control.h"
#include "sim_windows.h"

namespace sim::detail {

class CustomControls {
 public:
  // Adding: E_UNEXPECTED once the dialog has been shown, or for an id that
  // a control (a group included) has already; E_INVALIDARG for no label.
  HRESULT AddCheckButton(DWORD id, LPCWSTR label, BOOL checked);
  HRESULT AddComboBox(DWORD id);
  // E_UNEXPECTED also while a group is open: groups do not nest.
  HRESULT StartVisualGroup(DWORD id, LPCWSTR label);
  // Closes the open group; with none open it does nothing.
  HRESULT EndVisualGroup();
  // E_FAIL for an id that is no control, E_NOINTERFACE for a control that
  // takes no items, E_INVALIDARG for an item id the combo box has.
  HRESULT AddControlItem(DWORD id, DWORD item, LPCWSTR label);
  // E_INVALIDARG for an id that is no combo box, or an item it lacks.
  HRESULT SetSelectedControlItem(DWORD id, DWORD item);
  // E_INVALIDARG for an id that is no check button. (Wine's Shell answers
  // S_OK there and writes nothing; a bad id is refused here, as the other
  // calls refuse theirs, so that a backend that relied on it would fail.)
  HRESULT GetCheckButtonState(DWORD id, BOOL* checked) const;
  // E_FAIL for an id that is no control, E_NOTIMPL for a control that has
  // no items, E_FAIL for a combo box with no item selected.
  HRESULT GetSelectedControlItem(DWORD id, DWORD* item) const;

  // The dialog is being shown: no control may be added from now on.
  void Freeze() { frozen_ = true; }
  // The user's changes on accepting. False, with what is wrong, when the
  // answer names a control the dialog lacks, of another kind, or an item
  // its combo box lacks; nothing is changed then.
  bool Apply(const std::map<DWORD, Answer::ControlState>& states,
             std::string* problem);

  const std::vector<ShownControl>& controls() const { return controls_; }

 private:
  const ShownControl* Find(DWORD id) const;
  ShownControl* Find(DWORD id);
  // A new control, or the code that refuses it.
  HRESULT Add(ShownControl control);

  std::vector<ShownControl> controls_;
  bool groupOpen_ = false;
  DWORD group_ = 0;
  bool frozen_ = false;
};

}  // namespace sim::detail

#endif  // SIM_CONTROLS_H_
