// Message boxes on the stand-in's task dialog: what the dialog is given,
// the user's ways out, common controls 6 through the module's own
// activation context, closing from another thread, and every platform call
// and allocation failing in turn, with the audits after each.

#include <functional>
#include <map>
#include <set>
#include <thread>

#include "sim_message_control.h"
#include "test_support.h"

namespace {

namespace msg = pkr_messages;

// A message box's record with its labels; the other fields at their
// defaults (no title, detail or check box, defaultId and cancelId 0).
struct Box {
  std::vector<const char*> labels = {"OK"};
  MessageBoxOptions options = {};

  Box() { Point(); }
  explicit Box(std::vector<const char*> given) : labels(std::move(given)) {
    Point();
  }
  Box(const Box& other) : labels(other.labels), options(other.options) {
    Point();
  }
  Box& operator=(const Box&) = delete;

 private:
  void Point() {
    if (options.message == nullptr) options.message = "Message";
    options.buttons = labels.data();
    options.buttonCount = static_cast<uint32_t>(labels.size());
  }
};

struct Outcome {
  DialogResult result = Failed;
  MessageBoxResult answer = {99, 99};
  std::string message;    // on Failed
  std::string lastError;  // the thread's last-error text at the end
};

// One PKR_ShowMessageBox on a thread of its own, as a job runs it.
Outcome RunOnThread(const MessageBoxOptions& options,
                    DialogCloser closer = nullptr) {
  Outcome outcome;
  std::thread thread([&] {
    PKR_Init();
    PKRi_SetError(kNothingRecorded);
    PKR_UseCloser(closer);
    outcome.result = PKR_ShowMessageBox(&outcome.answer, &options);
    if (outcome.result == Failed) outcome.message = LastError();
    outcome.lastError = LastError();
    PKR_UseCloser(nullptr);
    PKR_Quit();
  });
  thread.join();
  return outcome;
}

// The same under a closer of its own, closed by `close` (an OnCall action
// or nothing).
Outcome RunUnderCloser(const MessageBoxOptions& options,
                       const std::function<void(DialogCloser)>& arrange) {
  DialogCloser closer = nullptr;
  EXPECT_EQ(PKR_NewCloser(&closer), Chosen);
  arrange(closer);
  Outcome outcome = RunOnThread(options, closer);
  PKR_FreeCloser(closer);
  return outcome;
}

sim::MessageAnswer Way(sim::MessageAnswer::Way way, uint32_t button = 0,
                       int checkbox = -1) {
  sim::MessageAnswer answer;
  answer.way = way;
  answer.button = button;
  answer.checkbox = checkbox;
  return answer;
}

using W = sim::MessageAnswer::Way;

// A process's first message box makes the common controls it keeps; each
// case starts as such a process.
void StartAsNewProcess() {
  ASSERT_EQ(PKRi_ForgetCommonControls(), Chosen);
  sim::Reset();
}

class MessageBoxTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartAsNewProcess();
  }
};

TEST_F(MessageBoxTest, TheTaskDialogIsGivenEveryField) {
  HWND owner = sim::CreateWindow();
  Box box({"&Save", "Don't save", "Cancel && quit"});
  box.options.type = PKR_MESSAGE_WARNING;
  box.options.title = "Unsaved";
  box.options.message = "Save the changes?";
  box.options.detail = "They are lost otherwise.";
  box.options.defaultId = 1;
  box.options.cancelId = 2;
  box.options.checkboxLabel = "Don't ask & again";
  box.options.checkboxChecked = 1;
  box.options.parentWindow = WindowHandle{1, owner};
  sim::ScriptMessageAnswer(Way(W::Return));
  Outcome outcome = RunOnThread(box.options);
  ASSERT_EQ(outcome.result, Chosen) << outcome.message;
  EXPECT_EQ(outcome.answer.response, 1u);
  EXPECT_EQ(outcome.answer.checkboxChecked, 1u);

  std::vector<sim::ShownMessageBox> shown = sim::ShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  const sim::ShownMessageBox& dialog = shown[0];
  EXPECT_EQ(dialog.flags, TDF_ALLOW_DIALOG_CANCELLATION |
                              TDF_POSITION_RELATIVE_TO_WINDOW |
                              TDF_VERIFICATION_FLAG_CHECKED);
  EXPECT_EQ(dialog.commonButtons, 0);
  EXPECT_EQ(dialog.title, "Unsaved");
  EXPECT_EQ(dialog.mainInstruction, "Save the changes?");
  EXPECT_EQ(dialog.content, "They are lost otherwise.");
  EXPECT_EQ(dialog.icon, "warning");
  ASSERT_EQ(dialog.buttons.size(), 3u);
  // In the order given, each '&' doubled so that it shows as itself.
  EXPECT_EQ(dialog.buttons[0].label, "&&Save");
  EXPECT_EQ(dialog.buttons[1].label, "Don't save");
  EXPECT_EQ(dialog.buttons[2].label, "Cancel &&&& quit");
  EXPECT_EQ(dialog.defaultButton, dialog.buttons[1].id);
  EXPECT_EQ(dialog.verificationText, "Don't ask && again");
  EXPECT_EQ(dialog.owner, reinterpret_cast<uintptr_t>(owner));
  EXPECT_TRUE(sim::WindowEnabled(owner));
  sim::DestroyWindow(owner);
}

TEST_F(MessageBoxTest, AbsentTextsStayAbsentAndEachTypeHasItsIcon) {
  struct Case {
    uint32_t type;
    const char* icon;
  };
  const Case cases[] = {
      {PKR_MESSAGE_NONE, "none"},
      {PKR_MESSAGE_INFO, "information"},
      {PKR_MESSAGE_WARNING, "warning"},
      {PKR_MESSAGE_ERROR, "error"},
      // The task dialog has no question icon.
      {PKR_MESSAGE_QUESTION, "none"},
      {77, "none"},
  };
  for (const Case& c : cases) {
    sim::Reset();
    Box box;
    box.options.type = c.type;
    box.options.detail = "";         // empty: none
    box.options.checkboxLabel = "";  // empty: none
    box.options.checkboxChecked = 1;
    Outcome outcome = RunOnThread(box.options);
    ASSERT_EQ(outcome.result, Chosen) << outcome.message;
    // Escaped (unscripted): cancelId 0; no check box, so as given.
    EXPECT_EQ(outcome.answer.response, 0u);
    EXPECT_EQ(outcome.answer.checkboxChecked, 1u);
    std::vector<sim::ShownMessageBox> shown = sim::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, c.icon) << c.type;
    EXPECT_FALSE(shown[0].hasTitle);
    EXPECT_FALSE(shown[0].hasContent);
    EXPECT_FALSE(shown[0].hasVerification);
    EXPECT_EQ(shown[0].flags, TDF_ALLOW_DIALOG_CANCELLATION);
    ExpectCleanAudit();
  }
}

TEST_F(MessageBoxTest, EveryWayOutGivesItsResponse) {
  struct Case {
    const char* name;
    sim::MessageAnswer answer;
    uint32_t response;
    uint32_t checked;
  };
  // Buttons A, B, C; defaultId 2, cancelId 1; the box starts unchecked.
  const Case cases[] = {
      {"first button", Way(W::Button, 0), 0, 0},
      {"last button, box ticked", Way(W::Button, 2, 1), 2, 1},
      {"Return", Way(W::Return), 2, 0},
      {"Escape", Way(W::Escape), 1, 0},
      {"close box, box ticked", Way(W::CloseBox, 0, 1), 1, 1},
  };
  for (const Case& c : cases) {
    sim::Reset();
    Box box({"A", "B", "C"});
    box.options.defaultId = 2;
    box.options.cancelId = 1;
    box.options.checkboxLabel = "Remember";
    sim::ScriptMessageAnswer(c.answer);
    Outcome outcome = RunOnThread(box.options);
    ASSERT_EQ(outcome.result, Chosen) << c.name << ": " << outcome.message;
    EXPECT_EQ(outcome.answer.response, c.response) << c.name;
    EXPECT_EQ(outcome.answer.checkboxChecked, c.checked) << c.name;
    ExpectCleanAudit();
  }
}

TEST_F(MessageBoxTest, CommonControlsSixAreMadeOnceAndActiveAroundTheDialog) {
  Outcome outcome = RunOnThread(Box().options);
  ASSERT_EQ(outcome.result, Chosen) << outcome.message;
  EXPECT_EQ(Operations(),
            (std::vector<std::string>{
                "CoInitializeEx", "GetModuleHandleExW", "CreateActCtxW",
                "ActivateActCtx", "LoadLibraryW", "GetProcAddress",
                // The hook that turns Escape into the close box.
                "GetCurrentThreadId", "SetWindowsHookExW", "TaskDialogIndirect",
                "UnhookWindowsHookEx", "DeactivateActCtx", "CoUninitialize"}));
  EXPECT_EQ(outcome.lastError, kNothingRecorded);
  ExpectCleanAudit();

  // Every later box, on any thread, only activates what the first made.
  for (int k = 0; k < 2; ++k) {
    sim::Reset();
    outcome = RunOnThread(Box().options);
    ASSERT_EQ(outcome.result, Chosen) << outcome.message;
    EXPECT_EQ(Operations(), (std::vector<std::string>{
                                "CoInitializeEx", "ActivateActCtx",
                                "GetCurrentThreadId", "SetWindowsHookExW",
                                "TaskDialogIndirect", "UnhookWindowsHookEx",
                                "DeactivateActCtx", "CoUninitialize"}));
    ExpectCleanAudit();
  }
}

TEST_F(MessageBoxTest, FirstBoxesAtOnceMakeTheCommonControlsOnce) {
  const int kCallers = 6;
  // Each held until all are showing, so that their first uses overlap.
  for (int k = 0; k < kCallers; ++k) {
    sim::MessageAnswer held = Way(W::Button, 0);
    held.hold = true;
    sim::ScriptMessageAnswer(held);
  }
  std::vector<Outcome> outcomes(kCallers);
  std::vector<std::thread> callers;
  for (int k = 0; k < kCallers; ++k) {
    callers.emplace_back(
        [&outcomes, k] { outcomes[k] = RunOnThread(Box().options); });
  }
  ASSERT_TRUE(sim::WaitUntilShowing(kCallers, kDeadlineMs));
  sim::Release();
  for (std::thread& caller : callers) caller.join();
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.result, Chosen) << outcome.message;
  }
  EXPECT_EQ(CountCalls("CreateActCtxW"), 1);
  EXPECT_EQ(CountCalls("LoadLibraryW"), 1);
  EXPECT_EQ(CountCalls("GetProcAddress"), 1);
  EXPECT_EQ(CountCalls("ActivateActCtx"), kCallers);
  EXPECT_EQ(CountCalls("DeactivateActCtx"), kCallers);
}

// A context or a common controls 6 reference beyond the ones a process
// keeps is seen as leaked, whether the case made the kept ones or an
// earlier one did.
TEST_F(MessageBoxTest, TheAuditSeesWhatIsMadeBeyondWhatIsKept) {
  for (int earlier = 0; earlier < 2; ++earlier) {
    if (earlier == 1) sim::Reset();
    ASSERT_EQ(RunOnThread(Box().options).result, Chosen);
    ACTCTXW request = {};
    request.cbSize = sizeof(request);
    request.dwFlags =
        ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpResourceName = MAKEINTRESOURCEW(2);
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&PKR_ShowMessageBox), &request.hModule));
    HANDLE extra = CreateActCtxW(&request);
    ASSERT_NE(extra, INVALID_HANDLE_VALUE);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(extra, &cookie));
    HMODULE library = LoadLibraryW(PKRI_WIDE("comctl32.dll"));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(DeactivateActCtx(0, cookie));
    sim::Audit audit = sim::TakeAudit();
    EXPECT_EQ(audit.activationContexts, 1) << earlier;
    EXPECT_EQ(audit.loadedLibraries, 1) << earlier;
    ReleaseActCtx(extra);
    EXPECT_TRUE(FreeLibrary(library));
    ExpectCleanAudit();
  }
}

TEST_F(MessageBoxTest, WithoutCommonControlsSixItRejectsWithItsOwnMessage) {
  sim::WithholdCommonControls6(true);
  Outcome outcome = RunOnThread(Box().options);
  EXPECT_EQ(outcome.result, Failed);
  EXPECT_EQ(outcome.message, msg::kNoTaskDialog);
  EXPECT_EQ(CountCalls("TaskDialogIndirect"), 0);
  // The version-5 library it got is given back.
  EXPECT_EQ(CountCalls("FreeLibrary"), 1);
  ExpectCleanAudit();

  sim::Reset();
  sim::WithholdCommonControls6(true);
  sim::FailCall("FreeLibrary", 1, E_FAIL);
  outcome = RunOnThread(Box().options);
  EXPECT_EQ(outcome.result, Failed);
  EXPECT_EQ(outcome.message, msg::kFreeCommonControlsFailed);
  sim::Audit audit = sim::TakeAudit();
  EXPECT_EQ(audit.loadedLibraries, 1);

  // Nothing failed is kept: once version 6 comes, the next box has it.
  sim::Reset();
  outcome = RunOnThread(Box().options);
  EXPECT_EQ(outcome.result, Chosen) << outcome.message;
  EXPECT_EQ(CountCalls("LoadLibraryW"), 1);

  StartAsNewProcess();
  sim::WithholdManifest(true);
  outcome = RunOnThread(Box().options);
  EXPECT_EQ(outcome.result, Failed);
  EXPECT_EQ(outcome.message, msg::kCreateActivationContextFailed);
  ExpectCleanAudit();
}

TEST_F(MessageBoxTest, AnOwnerThatIsNoWindowFailsTheCall) {
  HWND gone = sim::CreateWindow();
  sim::DestroyWindow(gone);
  Box box;
  box.options.parentWindow = WindowHandle{1, gone};
  Outcome outcome = RunOnThread(box.options);
  EXPECT_EQ(outcome.result, Failed);
  EXPECT_EQ(outcome.message, msg::kTaskDialogAnswerUnknown);
}

TEST_F(MessageBoxTest, AnOwnerIsDisabledWhileItsBoxIsShown) {
  HWND owner = sim::CreateWindow();
  Box box;
  box.options.parentWindow = WindowHandle{1, owner};
  sim::MessageAnswer held = Way(W::Button, 0);
  held.hold = true;
  sim::ScriptMessageAnswer(held);
  std::thread caller([&] {
    Outcome outcome = RunOnThread(box.options);
    EXPECT_EQ(outcome.result, Chosen) << outcome.message;
  });
  ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
  EXPECT_FALSE(sim::WindowEnabled(owner));
  sim::Release();
  caller.join();
  EXPECT_TRUE(sim::WindowEnabled(owner));
  sim::DestroyWindow(owner);
}

TEST_F(MessageBoxTest, TheCloserEndsAShownBoxAsCancelled) {
  DialogCloser closer = nullptr;
  ASSERT_EQ(PKR_NewCloser(&closer), Chosen);
  sim::MessageAnswer held = Way(W::Button, 0);
  held.hold = true;
  sim::ScriptMessageAnswer(held);
  Outcome outcome;
  std::thread caller([&] { outcome = RunOnThread(Box().options, closer); });
  ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
  EXPECT_EQ(PKR_CloseDialog(closer), Chosen);
  caller.join();
  PKR_FreeCloser(closer);
  EXPECT_EQ(outcome.result, Cancelled);
  EXPECT_EQ(outcome.answer.response, 99u);  // untouched
  EXPECT_EQ(outcome.lastError, kNothingRecorded);
  EXPECT_EQ(CountCalls("PostMessageW"), 1);
}

TEST_F(MessageBoxTest, ClosedBeforeItStartsItShowsNothing) {
  Outcome outcome = RunUnderCloser(Box().options, [](DialogCloser closer) {
    EXPECT_EQ(PKR_CloseDialog(closer), Chosen);
  });
  EXPECT_EQ(outcome.result, Cancelled);
  EXPECT_EQ(Operations(),
            (std::vector<std::string>{"CoInitializeEx", "CoUninitialize"}));
}

TEST_F(MessageBoxTest, AClosingAfterTheUserAnsweredChangesNothing) {
  sim::ScriptMessageAnswer(Way(W::Button, 1));
  Box box({"A", "B"});
  Outcome outcome = RunUnderCloser(box.options, [](DialogCloser closer) {
    sim::OnCall("UnhookWindowsHookEx", 1,
                [closer] { PKR_CloseDialog(closer); });
  });
  EXPECT_EQ(outcome.result, Chosen) << outcome.message;
  EXPECT_EQ(outcome.answer.response, 1u);
  EXPECT_EQ(sim::TakeAudit().postedMessages, 0);
}

// What failing a platform call does to a message box: the call's result
// and the message it leaves, and what the audit then holds.
struct FaultExpectation {
  DialogResult result;
  std::string message;  // Failed: the call's; else the last error left
  int activeContextsLeft = 0;
};

FaultExpectation ExpectedFor(const std::string& op) {
  static const std::map<std::string, FaultExpectation> table = {
      {"GetModuleHandleExW", {Failed, msg::kFindOwnModuleFailed}},
      {"CreateActCtxW", {Failed, msg::kCreateActivationContextFailed}},
      {"ActivateActCtx", {Failed, msg::kActivateContextFailed}},
      {"LoadLibraryW", {Failed, msg::kLoadCommonControlsFailed}},
      {"GetProcAddress", {Failed, msg::kNoTaskDialog}},
      {"SetWindowsHookExW", {Failed, msg::kInstallHookFailed}},
      {"TaskDialogIndirect", {Failed, msg::kTaskDialogFailed}},
      // The answer stands; what could not be undone is said.
      {"UnhookWindowsHookEx", {Chosen, msg::kRemoveHookFailed}},
      // The context stays on the thread: nothing else can take it off.
      {"DeactivateActCtx", {Chosen, msg::kDeactivateContextFailed, 1}},
      // PKR_Init's failure is not looked at: no COM is needed.
      {"CoInitializeEx", {Chosen, kNothingRecorded}},
  };
  auto found = table.find(op);
  if (found == table.end()) {
    ADD_FAILURE() << "no expectation for a failing " << op;
    return {Failed, "?"};
  }
  return found->second;
}

bool CannotFail(const std::string& op) {
  return op == "ReleaseActCtx" || op == "CoUninitialize" ||
         op == "GetCurrentThreadId" || op == "CallNextHookEx";
}

Outcome RunFaultCase(bool underCloser) {
  sim::ScriptMessageAnswer(Way(W::Button, 1, 1));
  Box box({"A", "B"});
  box.options.checkboxLabel = "Remember";
  if (!underCloser) return RunOnThread(box.options);
  return RunUnderCloser(box.options, [](DialogCloser) {});
}

// Fails each platform call of a message box in turn: of a process's first
// one (`firstUse`), which makes the common controls, or of a later one. A
// first use that failed keeps nothing failed: the next box makes what is
// missing, and the one after makes nothing.
void WalkPlatformFaults(bool underCloser, bool firstUse,
                        std::set<std::string>* seen) {
  auto start = [firstUse] {
    if (firstUse) {
      StartAsNewProcess();
    } else {
      sim::Reset();
    }
  };
  if (!firstUse) {
    StartAsNewProcess();
    ASSERT_EQ(RunFaultCase(underCloser).result, Chosen);
  }
  start();
  Outcome baseline = RunFaultCase(underCloser);
  ASSERT_EQ(baseline.result, Chosen) << baseline.message;
  std::vector<sim::Call> journal = sim::Journal();
  EXPECT_EQ(CountCalls("CreateActCtxW"), firstUse ? 1 : 0);
  std::map<std::string, int> occurrences;
  for (const sim::Call& call : journal) {
    const std::string& op = call.operation;
    int nth = ++occurrences[op];
    if (CannotFail(op)) continue;
    std::string context = std::string(underCloser ? "closable" : "plain") +
                          (firstUse ? ", first use" : ", later") +
                          ", failing " + sim::Describe(call);
    FaultExpectation expected = ExpectedFor(op);
    start();
    sim::FailCall(op, nth, E_FAIL);
    Outcome outcome = RunFaultCase(underCloser);
    EXPECT_EQ(outcome.result, expected.result) << context;
    if (expected.result == Failed) {
      EXPECT_EQ(outcome.message, expected.message) << context;
    } else {
      EXPECT_EQ(outcome.answer.response, 1u) << context;
      EXPECT_EQ(outcome.answer.checkboxChecked, 1u) << context;
      EXPECT_EQ(outcome.lastError, expected.message) << context;
    }
    if (expected.message != kNothingRecorded) seen->insert(expected.message);
    sim::Audit audit = sim::TakeAudit();
    EXPECT_EQ(audit.activeContexts, expected.activeContextsLeft) << context;
    audit.activeContexts = 0;
    // A hook that could not be removed stays installed.
    if (op == "UnhookWindowsHookEx") {
      EXPECT_EQ(audit.hooks, 1) << context;
      audit.hooks = 0;
    }
    std::string problems;
    EXPECT_TRUE(sim::AuditIsClean(audit, &problems))
        << context << ": " << problems;
    for (int next = 0; next < 2; ++next) {
      sim::Reset();
      outcome = RunFaultCase(underCloser);
      EXPECT_EQ(outcome.result, Chosen) << context << ", then " << next;
      if (next == 1) {
        EXPECT_EQ(CountCalls("CreateActCtxW") + CountCalls("LoadLibraryW"), 0)
            << context;
      }
      EXPECT_TRUE(sim::AuditIsClean(sim::TakeAudit(), &problems))
          << context << ", then " << next << ": " << problems;
    }
  }
  // What the last case left on its thread is not the next case's.
  sim::Reset();
}

void WalkAllocationFaults(std::set<std::string>* seen) {
  sim::Reset();
  Outcome baseline = RunFaultCase(false);
  ASSERT_EQ(baseline.result, Chosen) << baseline.message;
  int allocations = sim::AllocationCount(sim::Heap::Backend);
  // The texts and the buttons, in one block.
  ASSERT_EQ(allocations, 1);
  for (int k = 1; k <= allocations; ++k) {
    sim::Reset();
    sim::FailAllocation(sim::Heap::Backend, k);
    Outcome outcome = RunFaultCase(false);
    EXPECT_EQ(outcome.result, Failed) << "allocation " << k;
    EXPECT_EQ(outcome.message, msg::kMallocFailed) << "allocation " << k;
    seen->insert(outcome.message);
    std::string problems;
    EXPECT_TRUE(sim::AuditIsClean(sim::TakeAudit(), &problems))
        << "allocation " << k << ": " << problems;
  }
}

// A close that cannot post its WM_CLOSE at first: the retry timer posts it
// again, and the box still ends as cancelled.
void WalkCloseFaults(std::set<std::string>* seen) {
  struct Case {
    const char* op;
    DialogResult result;
    const char* lastError;
  };
  const Case cases[] = {
      {"PostMessageW", Cancelled, msg::kCloseTaskDialogFailed},
      // No timer: the next message the loop takes is the next try, and
      // there is none; the user's answer ends the box.
      {"SetTimer", Chosen, msg::kStartCloseTimerFailed},
      {"KillTimer", Cancelled, msg::kStopCloseTimerFailed},
      // The close runs on the dialog's thread here, so its failure is
      // recorded there.
      {"PostThreadMessageW", Chosen, msg::kPostCloseFailed},
  };
  for (const Case& c : cases) {
    sim::Reset();
    sim::FailCall("PostMessageW", 1, E_FAIL);
    if (std::string(c.op) != "PostMessageW") sim::FailCall(c.op, 1, E_FAIL);
    // Held unless the close cannot come through; then the user answers.
    sim::MessageAnswer answer = Way(W::Button, 1);
    answer.hold = c.result == Cancelled;
    sim::ScriptMessageAnswer(answer);
    Box box({"A", "B"});
    DialogResult closeResult = Chosen;
    Outcome outcome = RunUnderCloser(box.options, [&](DialogCloser closer) {
      sim::OnCall("TaskDialogIndirect", 1, [closer, &closeResult] {
        closeResult = PKR_CloseDialog(closer);
      });
    });
    EXPECT_EQ(outcome.result, c.result) << c.op;
    EXPECT_EQ(outcome.lastError, c.lastError) << c.op;
    EXPECT_EQ(closeResult,
              std::string(c.op) == "PostThreadMessageW" ? Failed : Chosen)
        << c.op;
    if (std::string(c.lastError) != kNothingRecorded) {
      seen->insert(c.lastError);
    }
    sim::Audit audit = sim::TakeAudit();
    if (std::string(c.op) == "KillTimer") {
      EXPECT_EQ(audit.timers, 1) << c.op;
      audit.timers = 0;
    }
    std::string problems;
    EXPECT_TRUE(sim::AuditIsClean(audit, &problems))
        << c.op << ": " << problems;
    sim::Release();
  }
}

TEST_F(MessageBoxTest, EachPlatformCallFailingInTurn) {
  std::set<std::string> seen;
  for (bool firstUse : {true, false}) {
    WalkPlatformFaults(false, firstUse, &seen);
    WalkPlatformFaults(true, firstUse, &seen);
  }
}

TEST_F(MessageBoxTest, EachAllocationFailingInTurn) {
  std::set<std::string> seen;
  WalkAllocationFaults(&seen);
}

TEST_F(MessageBoxTest, ACloseThatFailsAtFirstIsTriedAgain) {
  std::set<std::string> seen;
  WalkCloseFaults(&seen);
}

}  // namespace

// For the catalogue test: every message box message its failure gives.
void WalkMessageBoxFaults(std::set<std::string>* seen) {
  for (bool firstUse : {true, false}) {
    WalkPlatformFaults(false, firstUse, seen);
    WalkPlatformFaults(true, firstUse, seen);
  }
  WalkAllocationFaults(seen);
  WalkCloseFaults(seen);
  // Version 5 only, and its library cannot be given back.
  StartAsNewProcess();
  sim::WithholdCommonControls6(true);
  sim::FailCall("FreeLibrary", 1, E_FAIL);
  seen->insert(RunOnThread(Box().options).message);
  sim::Reset();
  sim::ScriptMessageAnswer(sim::MessageAnswer{});
  HWND gone = sim::CreateWindow();
  sim::DestroyWindow(gone);
  Box box;
  box.options.parentWindow = WindowHandle{1, gone};
  seen->insert(RunOnThread(box.options).message);
}
