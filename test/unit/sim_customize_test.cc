// The stand-in's custom controls answer misuse with the codes that Wine's
// Shell gives (measured there with the same calls), so that a backend that
// relied on a call the Shell refuses fails here too.

#include "test_support.h"

namespace {

using SimCustomizeTest = DialogTest;

// Calls the simulated dialog directly; from the backend it needs just the fixture's PKR_Init,
// which starts COM for CoCreateInstance. The ids stay fixed through the steps: 2 is the check
// button, 3 the group, 4 the combo box, and 99 is never added.
TEST_F(SimCustomizeTest, MisuseGivesTheShellsCodes) {
  IFileOpenDialog* dialog = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL,
                       IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)),
      S_OK);
  IFileDialogCustomize* c = nullptr;
  ASSERT_EQ(dialog->QueryInterface(IID_IFileDialogCustomize,
                                   reinterpret_cast<void**>(&c)),
            S_OK);
  // Starts as FALSE so that TRUE at the end can only come from GetCheckButtonState.
  BOOL checked = FALSE;
  DWORD item = 0;
  // In order: each step sees the controls the steps before made.
  const struct {
    const char* step;
    // A plain function pointer, which lambdas convert to only without captures; the interface and
    // both out values are therefore passed in.
    HRESULT (*call)(IFileDialogCustomize* c, BOOL* checked, DWORD* item);
    HRESULT expected;
  } kSteps[] = {
      {"a check button",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->AddCheckButton(2, u"Check", TRUE);
       },
       S_OK},
      {"its id again",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         // Controls share one set of ids whatever their kind, as the two refused combo boxes below
         // show again. The first button stays, and the last step still reads its state.
         return c->AddCheckButton(2, u"Again", TRUE);
       },
       E_UNEXPECTED},
      {"a group",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->StartVisualGroup(3, u"Group");
       },
       S_OK},
      {"a group inside it",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         // Groups do not nest: group 3 is still open here, and stays open until the step that ends
         // it.
         return c->StartVisualGroup(30, u"Nested");
       },
       E_UNEXPECTED},
      {"a combo box",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) { return c->AddComboBox(4); },
       S_OK},
      {"a combo box with the check button's id",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) { return c->AddComboBox(2); },
       E_UNEXPECTED},
      {"a combo box with the group's id",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) { return c->AddComboBox(3); },
       E_UNEXPECTED},
      {"the selection of a combo box with none",
       [](IFileDialogCustomize* c, BOOL*, DWORD* item) {
         // Has to run before an item is added and selected, or there would be a selection to
         // return.
         return c->GetSelectedControlItem(4, item);
       },
       E_FAIL},
      {"an item",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->AddControlItem(4, 1, u"one");
       },
       S_OK},
      {"the same item again",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         // A repeated item id gives E_INVALIDARG, while a repeated control id gives E_UNEXPECTED.
         return c->AddControlItem(4, 1, u"one again");
       },
       E_INVALIDARG},
      {"an item of no control",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->AddControlItem(99, 1, u"nowhere");
       },
       E_FAIL},
      {"an item of a check button",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         // The control exists but takes no items, which has a code of its own; the unknown id 99
         // above gave E_FAIL.
         return c->AddControlItem(2, 1, u"on a check");
       },
       E_NOINTERFACE},
      {"an item not there selected",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         // Selecting does not tell its mistakes apart: a missing item, a missing control and a
         // control of the wrong kind all give E_INVALIDARG.
         return c->SetSelectedControlItem(4, 9);
       },
       E_INVALIDARG},
      {"no control's item selected",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->SetSelectedControlItem(99, 1);
       },
       E_INVALIDARG},
      {"a check button's item selected",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->SetSelectedControlItem(2, 1);
       },
       E_INVALIDARG},
      {"the item selected",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->SetSelectedControlItem(4, 1);
       },
       S_OK},
      {"a check button's selection",
       [](IFileDialogCustomize* c, BOOL*, DWORD* item) {
         // Reading a selection does tell them apart: E_NOTIMPL for a check button, E_FAIL for an
         // id without a control.
         return c->GetSelectedControlItem(2, item);
       },
       E_NOTIMPL},
      {"no control's selection",
       [](IFileDialogCustomize* c, BOOL*, DWORD* item) {
         return c->GetSelectedControlItem(99, item);
       },
       E_FAIL},
      {"the group ended",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         return c->EndVisualGroup();
       },
       S_OK},
      {"no group ended",
       [](IFileDialogCustomize* c, BOOL*, DWORD*) {
         // The group was ended one step earlier, yet a surplus end succeeds, so its result cannot
         // reveal unbalanced groups.
         return c->EndVisualGroup();
       },
       S_OK},
      {"the check button's state",
       [](IFileDialogCustomize* c, BOOL* checked, DWORD*) {
         return c->GetCheckButtonState(2, checked);
       },
       S_OK},
  };
  for (const auto& step : kSteps) {
    // Compares descriptions rather than numbers, so that a mismatch prints readable codes next to
    // the step's name.
    EXPECT_EQ(sim::DescribeResult(step.call(c, &checked, &item)),
              sim::DescribeResult(step.expected))
        << step.step;
  }
  EXPECT_EQ(checked, TRUE);
  // QueryInterface added a reference of its own, so both pointers are released before TearDown
  // audits what is still held.
  c->Release();
  dialog->Release();
}

}  // namespace
