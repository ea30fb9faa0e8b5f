// For each dialog operation, a successful call's journal is walked and each
// platform call, then each allocation, is made to fail in turn: every case
// must end with the message of the step that failed (or go on where the
// failure is not decisive) and leave nothing behind. The same is done for
// each operation under a closer that closes its dialog as it is shown.

#include <set>
#include <thread>

#include "test_support.h"

// The message boxes' walk (message_box_test.cc).
void WalkMessageBoxFaults(std::set<std::string>* seen);

namespace {

const std::vector<FilterItem> kFilters = {{"Images", "png,jpg"},
                                          {"Text", "txt"}};

// Every extra at once: the flags, a remembered place, the second filter, a
// check box and a list, and details asked for. The user leaves the first
// filter, unchecks the box and picks the list's last entry.
const DialogChoiceItem kEncodings[] = {
    {"utf8", "UTF-8"}, {"latin1", "Latin-1"}, {"utf16", "UTF-16"}};
const DialogChoice kChoices[] = {{"ro", "Read-only", nullptr, 0, 1},
                                 {"enc", "Encoding", kEncodings, 3, 0}};
const DialogExtras kEveryExtra = {
    PKR_SHOW_HIDDEN | PKR_NO_OVERWRITE_PROMPT | PKR_NO_ADD_TO_RECENT,
    "report-export", 1, kChoices, 2};
// Details as the caller sets them before the call, and as the user leaves
// them: filterIndex, then each choice's value.
const std::vector<uint32_t> kDetailsBefore = {0xD0D0u, 1, 0};
const std::vector<uint32_t> kDetailsChosen = {0, 0, 2};

struct Outcome {
  DialogResult initResult = Failed;
  std::string initMessage;
  DialogResult result = Failed;
  std::string message;
  std::vector<std::string> paths;
  std::string lastError;          // the thread's last-error text at the end
  std::vector<uint32_t> details;  // filterIndex and choice values, if asked
};

struct Scenario {
  const char* name;
  bool pathSet;      // the result is read through a path set
  int textSettings;  // texts given, each a copy whose failure is not decisive
  uint32_t filterCount;
  std::vector<std::string> chosen;
  void (*run)(Outcome* outcome);
  // With extras: the details the user's answer leaves, and how the answer
  // leaves them.
  std::vector<uint32_t> detailsChosen = {};
  sim::Answer (*userChanges)(sim::Answer answer) = nullptr;
};

// Reads a path set as the binding does: a count or path that cannot be read
// fails the call with its message.
void TakeSet(PathSet set, Outcome* outcome) {
  uint32_t count = 0;
  if (PKR_PathSetCount(set, &count) != Chosen) {
    outcome->result = Failed;
    outcome->message = LastError();
  }
  for (uint32_t i = 0; outcome->result == Chosen && i < count; ++i) {
    char* path = nullptr;
    if (PKR_PathSetPathAt(set, i, &path) != Chosen) {
      outcome->result = Failed;
      outcome->message = LastError();
      outcome->paths.clear();  // the call is rejected as a whole
      break;
    }
    outcome->paths.push_back(path);
    PKR_FreePath(path);
  }
  PKR_PathSetRelease(set);
}

void TakePath(char* path, Outcome* outcome) {
  outcome->paths.push_back(path);
  PKR_FreePath(path);
}

void Finish(DialogResult result, Outcome* outcome) {
  outcome->result = result;
  if (result == Failed) outcome->message = LastError();
}

// Runs `call` with every extra in use and notes the details it left.
template <typename Call>
void WithEveryExtra(Outcome* outcome, Call call) {
  uint32_t values[2] = {kDetailsBefore[1], kDetailsBefore[2]};
  DialogDetails details = {kDetailsBefore[0], values};
  PKR_UseExtras(&kEveryExtra, &details);
  call();
  PKR_UseExtras(nullptr, nullptr);
  outcome->details = {details.filterIndex, values[0], values[1]};
}

const Scenario kScenarios[] = {
    {"PKR_ShowOpenFile",
     false,
     4,
     2,
     {"C:\\Users\\Public\\a.png"},
     [](Outcome* outcome) {
       OpenFileOptions options = OpenOptions(kFilters, "C:/Users/Public",
                                             "Title", "Accept", "Cancel");
       char* path = nullptr;
       Finish(PKR_ShowOpenFile(&path, &options), outcome);
       if (outcome->result == Chosen) TakePath(path, outcome);
     }},
    {"PKR_ShowOpenFiles",
     true,
     4,
     2,
     {"C:\\a.png", "C:\\b.txt"},
     [](Outcome* outcome) {
       OpenFileOptions options = OpenOptions(kFilters, "C:/Users/Public",
                                             "Title", "Accept", "Cancel");
       PathSet set = nullptr;
       Finish(PKR_ShowOpenFiles(&set, &options), outcome);
       if (outcome->result == Chosen) TakeSet(set, outcome);
     }},
    {"PKR_ShowSaveFile",
     false,
     5,
     2,
     {"C:\\Users\\Public\\report.png"},
     [](Outcome* outcome) {
       SaveFileOptions options = SaveOptions(
           kFilters, "C:/Users/Public", "report", "Title", "Accept", "Cancel");
       char* path = nullptr;
       Finish(PKR_ShowSaveFile(&path, &options), outcome);
       if (outcome->result == Chosen) TakePath(path, outcome);
     }},
    {"PKR_ShowPickFolder",
     false,
     4,
     0,
     {"C:\\Users"},
     [](Outcome* outcome) {
       FolderOptions options =
           FolderOpts("C:/Users/Public", "Title", "Accept", "Cancel");
       char* path = nullptr;
       Finish(PKR_ShowPickFolder(&path, &options), outcome);
       if (outcome->result == Chosen) TakePath(path, outcome);
     }},
    {"PKR_ShowPickFolders",
     true,
     4,
     0,
     {"C:\\one", "C:\\two"},
     [](Outcome* outcome) {
       FolderOptions options =
           FolderOpts("C:/Users/Public", "Title", "Accept", "Cancel");
       PathSet set = nullptr;
       Finish(PKR_ShowPickFolders(&set, &options), outcome);
       if (outcome->result == Chosen) TakeSet(set, outcome);
     }},
    {"PKR_ShowSaveFileWithExtras",
     false,
     5,
     2,
     {"C:\\Users\\Public\\report.png"},
     [](Outcome* outcome) {
       SaveFileOptions options = SaveOptions(
           kFilters, "C:/Users/Public", "report", "Title", "Accept", "Cancel");
       WithEveryExtra(outcome, [&] {
         char* path = nullptr;
         Finish(PKR_ShowSaveFile(&path, &options), outcome);
         if (outcome->result == Chosen) TakePath(path, outcome);
       });
     },
     kDetailsChosen,
     [](sim::Answer answer) {
       return sim::WithFileType(
           1, sim::WithCheck(2, false, sim::WithSelection(4, 3, answer)));
     }},
};

// The user's answer to a scenario's dialog: its paths, and with extras the
// changes that leave its details.
sim::Answer UsersChoice(const Scenario& scenario) {
  sim::Answer answer = sim::Choose(scenario.chosen);
  return scenario.userChanges != nullptr ? scenario.userChanges(answer)
                                         : answer;
}

// Details as the call left them: the user's where it succeeded, the
// caller's own where it did not.
void ExpectDetails(const Outcome& outcome, const Scenario& scenario,
                   const std::string& context) {
  if (scenario.detailsChosen.empty()) return;
  EXPECT_EQ(outcome.details,
            outcome.result == Chosen ? scenario.detailsChosen : kDetailsBefore)
      << context;
}

// One call as a dialog job makes it, on a thread of its own: PKR_Init (its
// outcome noted, not decisive), the operation under `closer` (may be null),
// its result, PKR_Quit.
Outcome RunOnThread(const Scenario& scenario, DialogCloser closer) {
  Outcome outcome;
  std::thread thread([&] {
    outcome.initResult = PKR_Init();
    if (outcome.initResult == Failed) outcome.initMessage = LastError();
    PKR_UseCloser(closer);
    scenario.run(&outcome);
    PKR_UseCloser(nullptr);
    outcome.lastError = LastError();
    PKR_Quit();
  });
  thread.join();
  return outcome;
}

Outcome RunCase(const Scenario& scenario) {
  sim::ScriptAnswer(UsersChoice(scenario));
  return RunOnThread(scenario, nullptr);
}

// The call under a closer that closes its dialog as Show begins, with a
// dialog whose window comes at the second look and which has a prompt up,
// so that the close takes every way it has: the retry timer, the prompt
// closed first, the dialog then. Where the close cannot reach the dialog,
// the user answers it at once instead of holding it open.
Outcome RunClosedCase(const Scenario& scenario, bool userAnswers = false) {
  sim::Answer choice =
      sim::NoWindowFor(1, sim::WithPrompt(UsersChoice(scenario)));
  sim::ScriptAnswer(userAnswers ? choice : sim::Held(choice));
  DialogCloser closer = nullptr;
  EXPECT_EQ(PKR_NewCloser(&closer), Chosen);
  sim::OnCall("Show", 1, [closer] { PKR_CloseDialog(closer); });
  Outcome outcome = RunOnThread(scenario, closer);
  PKR_FreeCloser(closer);
  return outcome;
}

// The message a failing platform call must leave; empty where the call's
// failure is not a failure of the operation.
std::string ExpectedMessage(const sim::Call& call, const Scenario& scenario) {
  const std::string& op = call.operation;
  if (op == "CoInitializeEx") return "Could not create dialog.";  // no COM
  if (op == "CoCreateInstance") return "Could not create dialog.";
  if (op == "SetFileTypes") {
    return "Failed to set the allowable file types for the drop-down menu.";
  }
  if (op == "SetFileTypeIndex") {
    return "Failed to set the selected file type index.";
  }
  if (op == "SetDefaultExtension") return "Failed to set default extension.";
  if (op == "SHCreateItemFromParsingName") {
    return "Failed to create ShellItem for setting the default path.";
  }
  if (op == "SetDefaultFolder") return "Failed to set default path.";
  if (op == "SetFileName") return "Failed to set default file name.";
  if (op == "GetOptions") return "Failed to get options.";
  if (op == "SetOptions") return "Failed to set options.";
  if (op == "SetTitle") return "Failed to set title.";
  if (op == "SetOkButtonLabel") return "Failed to set accept button label.";
  if (op == "QueryInterface") {
    if (call.args[0] == "IFileDialogCustomize") {
      return "Failed to get the dialog's custom controls.";
    }
    return "";  // the cancel label is skipped
  }
  if (op == "SetCancelButtonLabel") return "Failed to set cancel button label.";
  if (op == "SetClientGuid") return "Failed to set the client GUID.";
  if (op == "AddCheckButton") return "Failed to add a check box to the dialog.";
  if (op == "StartVisualGroup") {
    return "Failed to add a list's label to the dialog.";
  }
  if (op == "AddComboBox") return "Failed to add a list to the dialog.";
  if (op == "AddControlItem") return "Failed to add an entry to a list.";
  if (op == "SetSelectedControlItem") {
    return "Failed to select a list's initial entry.";
  }
  if (op == "EndVisualGroup") {
    return "Failed to end a list's group in the dialog.";
  }
  if (op == "GetCheckButtonState") {
    return "Failed to get the state of a check box.";
  }
  if (op == "GetSelectedControlItem") {
    return "Failed to get the selected entry of a list.";
  }
  if (op == "GetFileTypeIndex") {
    return "Failed to get the selected file type index.";
  }
  if (op == "Show") return "File dialog box show failed.";
  if (op == "GetResult") return "Could not get shell item from dialog.";
  if (op == "GetResults") return "Could not get shell items.";
  if (op == "GetCount") return "Could not get path count.";
  if (op == "GetItemAt") return "Could not get shell item.";
  if (op == "GetDisplayName") {
    return scenario.pathSet
               ? "Could not get file path from shell item."
               : "Could not get file path from shell item returned by dialog.";
  }
  ADD_FAILURE() << "no expectation for " << op;
  return "";
}

void ExpectClean(const std::string& context) {
  std::string problems;
  EXPECT_TRUE(sim::AuditIsClean(sim::TakeAudit(), &problems))
      << context << ": " << problems;
}

// Walks every platform call of a successful call; adds each message seen.
void WalkPlatformFaults(const Scenario& scenario, std::set<std::string>* seen) {
  sim::Reset();
  Outcome baseline = RunCase(scenario);
  ASSERT_EQ(baseline.result, Chosen) << baseline.message;
  ASSERT_EQ(baseline.paths, scenario.chosen);
  ExpectDetails(baseline, scenario, scenario.name);
  std::vector<sim::Call> journal = sim::Journal();

  std::map<std::string, int> occurrences;
  for (const sim::Call& call : journal) {
    if (call.operation == "AddRef" || call.operation == "Release" ||
        call.operation == "CoUninitialize") {
      continue;
    }
    int nth = ++occurrences[call.operation];
    std::string context = std::string(scenario.name) + ", failing " +
                          sim::Describe(call) + " #" + std::to_string(nth);
    sim::Reset();
    sim::FailCall(call.operation, nth, E_FAIL);
    Outcome outcome = RunCase(scenario);
    std::string expected = ExpectedMessage(call, scenario);
    if (expected.empty()) {
      EXPECT_EQ(outcome.result, Chosen) << context;
      EXPECT_EQ(outcome.paths, scenario.chosen) << context;
    } else {
      EXPECT_EQ(outcome.result, Failed) << context;
      EXPECT_EQ(outcome.message, expected) << context;
      EXPECT_TRUE(outcome.paths.empty()) << context;
      seen->insert(outcome.message);
    }
    ExpectDetails(outcome, scenario, context);
    if (call.operation == "CoInitializeEx") {
      EXPECT_EQ(outcome.initMessage, "Failed to initialize COM.") << context;
      seen->insert(outcome.initMessage);
    }
    ExpectClean(context);
  }
}

// The texts the user saw; a copy that failed leaves exactly one of them out.
std::vector<std::string> SeenTexts(const sim::ShownDialog& dialog) {
  return {dialog.defaultFolder, dialog.fileName, dialog.title, dialog.okLabel,
          dialog.cancelLabel};
}

void WalkAllocationFaults(const Scenario& scenario,
                          std::set<std::string>* seen) {
  sim::Reset();
  Outcome baseline = RunCase(scenario);
  ASSERT_EQ(baseline.result, Chosen);
  int allocations = sim::AllocationCount(sim::Heap::Backend);
  std::vector<std::string> baselineTexts = SeenTexts(sim::ShownDialogs()[0]);
  ASSERT_GT(allocations, 0);

  int notDecisive = 0;
  for (int k = 1; k <= allocations; ++k) {
    std::string context =
        std::string(scenario.name) + ", allocation " + std::to_string(k);
    sim::Reset();
    sim::FailAllocation(sim::Heap::Backend, k);
    Outcome outcome = RunCase(scenario);
    EXPECT_EQ(outcome.lastError, "PKRi_Malloc failed.") << context;
    ExpectDetails(outcome, scenario, context);
    if (outcome.result == Chosen) {
      // An input text that could not be copied: the dialog went on without
      // that one setting.
      ++notDecisive;
      EXPECT_EQ(outcome.paths, scenario.chosen) << context;
      std::vector<std::string> texts = SeenTexts(sim::ShownDialogs().at(0));
      int missing = 0;
      for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] != baselineTexts[i]) {
          ++missing;
          EXPECT_EQ(texts[i], "") << context;
        }
      }
      EXPECT_EQ(missing, 1) << context;
    } else {
      EXPECT_EQ(outcome.result, Failed) << context;
      seen->insert(outcome.message);
      // A failed copy of the filter list stops the call before any dialog.
      if (k <= 1 + 2 * static_cast<int>(scenario.filterCount) &&
          scenario.filterCount > 0) {
        EXPECT_EQ(CountCalls("CoCreateInstance"), 0) << context;
      }
    }
    ExpectClean(context);
  }
  EXPECT_EQ(notDecisive, scenario.textSettings) << scenario.name;
}

// What a closed call must give when one platform call fails: the outcome,
// the message left on the dialog's thread (empty: none), and what the
// platform kept because its own clean-up call failed.
struct ClosedExpectation {
  DialogResult result;
  std::string lastError;
  bool userAnswers = false;  // the close cannot reach the dialog
  int hooksLeft = 0;
  int timersLeft = 0;
};

ClosedExpectation ExpectedWhenClosed(const sim::Call& call,
                                     const Scenario& scenario) {
  const std::string& op = call.operation;
  if (op == "QueryInterface") {
    if (call.args[0] == "IOleWindow") {
      return {Failed, "Failed to get the dialog's window interface."};
    }
    if (call.args[0] == "IFileDialogCustomize") {
      return {Failed, ExpectedMessage(call, scenario)};
    }
    return {Cancelled, ""};  // the cancel label is skipped
  }
  if (op == "SetWindowsHookExW") {
    return {Failed, "Failed to install the dialog's message hook."};
  }
  if (op == "UnhookWindowsHookEx") {
    return {Cancelled, "Failed to remove the dialog's message hook.", false, 1};
  }
  if (op == "PostThreadMessageW") {
    return {Chosen, "Failed to post the close message to the dialog.", true};
  }
  if (op == "GetWindow") {
    return {Cancelled, "Failed to get the dialog's window."};
  }
  if (op == "PostMessageW") {
    // The prompt's answers: the one that ends it is posted again at the
    // next tick.
    const std::string& posted = call.args[1];
    if (posted == "0x111") {
      return {Cancelled, "Failed to answer No to the dialog's prompt."};
    }
    if (posted == "0x466") {
      return {Cancelled, "Failed to answer No to the dialog's task dialog."};
    }
    return {Cancelled, "Failed to close the dialog's prompt."};
  }
  if (op == "Close") return {Cancelled, "Failed to close the dialog."};
  if (op == "SetTimer") {
    // With no timer and no other message, the dialog stays until the user.
    return {Chosen, "Failed to start the close timer.", true};
  }
  if (op == "KillTimer") {
    return {Cancelled, "Failed to stop the close timer.", false, 0, 1};
  }
  // The steps before the dialog is shown fail the call as they do without a
  // closer.
  return {Failed, ExpectedMessage(call, scenario)};
}

void WalkClosedFaults(const Scenario& scenario, std::set<std::string>* seen) {
  sim::Reset();
  Outcome baseline = RunClosedCase(scenario);
  ASSERT_EQ(baseline.result, Cancelled) << baseline.message;
  ASSERT_EQ(baseline.lastError, "<none>");
  std::vector<sim::Call> journal = sim::Journal();
  ASSERT_EQ(CountCalls("SetTimer"), 1);
  ASSERT_EQ(CountCalls("PostMessageW"), 3);  // the prompt's answers

  std::map<std::string, int> occurrences;
  for (const sim::Call& call : journal) {
    const std::string& op = call.operation;
    // Counted by name: user32's GetWindow shares the dialog's count.
    int nth = ++occurrences[op];
    // Calls that cannot fail, and the ends that fail nothing.
    if (op == "AddRef" || op == "Release" || op == "CoUninitialize" ||
        op == "GetCurrentThreadId" || op == "CallNextHookEx" ||
        op == "EnumThreadWindows" || op == "IsWindowVisible" ||
        op == "IsWindowEnabled" ||
        (op == "GetWindow" && call.object == "user")) {
      continue;
    }
    std::string context = std::string(scenario.name) + " closed, failing " +
                          sim::Describe(call) + " #" + std::to_string(nth);
    ClosedExpectation expected = ExpectedWhenClosed(call, scenario);
    sim::Reset();
    sim::FailCall(op, nth, E_FAIL);
    Outcome outcome = RunClosedCase(scenario, expected.userAnswers);
    EXPECT_EQ(outcome.result, expected.result) << context;
    if (expected.result == Failed) {
      EXPECT_EQ(outcome.message, expected.lastError) << context;
    } else {
      EXPECT_EQ(outcome.lastError,
                expected.lastError.empty() ? "<none>" : expected.lastError)
          << context;
    }
    EXPECT_EQ(outcome.paths, expected.result == Chosen
                                 ? scenario.chosen
                                 : std::vector<std::string>())
        << context;
    ExpectDetails(outcome, scenario, context);
    if (!expected.lastError.empty()) seen->insert(expected.lastError);

    sim::Audit audit = sim::TakeAudit();
    EXPECT_EQ(audit.hooks, expected.hooksLeft) << context;
    EXPECT_EQ(audit.timers, expected.timersLeft) << context;
    audit.hooks = audit.timers = 0;
    std::string problems;
    EXPECT_TRUE(sim::AuditIsClean(audit, &problems))
        << context << ": " << problems;
  }
}

// Names a scenario in test output instead of its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

class FaultWalkTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultWalkTest, EachPlatformCallFailingInTurn) {
  std::set<std::string> seen;
  WalkPlatformFaults(GetParam(), &seen);
}

TEST_P(FaultWalkTest, EachAllocationFailingInTurn) {
  std::set<std::string> seen;
  WalkAllocationFaults(GetParam(), &seen);
}

TEST_P(FaultWalkTest, ClosedWhileShownWithEachPlatformCallFailingInTurn) {
  std::set<std::string> seen;
  WalkClosedFaults(GetParam(), &seen);
}

TEST_P(FaultWalkTest, ClosedBeforeItStartsItCallsNothing) {
  sim::Reset();
  PKRi_SetError(kNothingRecorded);
  DialogCloser closer = nullptr;
  ASSERT_EQ(PKR_NewCloser(&closer), Chosen);
  EXPECT_EQ(PKR_CloseDialog(closer), Chosen);
  sim::ScriptAnswer(UsersChoice(GetParam()));
  Outcome outcome = RunOnThread(GetParam(), closer);
  PKR_FreeCloser(closer);
  EXPECT_EQ(outcome.result, Cancelled);
  EXPECT_TRUE(outcome.paths.empty());
  EXPECT_EQ(outcome.lastError, "<none>");
  EXPECT_EQ(Operations(),
            (std::vector<std::string>{"CoInitializeEx", "CoUninitialize"}));
  ExpectClean(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    AllDialogs, FaultWalkTest, ::testing::ValuesIn(kScenarios),
    [](const ::testing::TestParamInfo<Scenario>& info) {
      return std::string(info.param.name).substr(4);  // without "PKR_"
    });

TEST(CatalogueTest, EveryMessageIsProducedByTheFailureThatCausesIt) {
  std::set<std::string> seen;
  WalkMessageBoxFaults(&seen);
  for (const Scenario& scenario : kScenarios) {
    WalkPlatformFaults(scenario, &seen);
    WalkAllocationFaults(scenario, &seen);
    WalkClosedFaults(scenario, &seen);
  }
  std::set<std::string> catalogue(std::begin(pkr_messages::kAll),
                                  std::end(pkr_messages::kAll));
  EXPECT_EQ(seen, catalogue);
}

}  // namespace
