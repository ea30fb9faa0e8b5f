// Closing a dialog from another thread: before it starts, during its set-up,
// while it is shown (with and without a window yet), after it closed, many
// times and from many threads; stale close messages; the user accepting in
// the same moment; and owner windows.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "test_support.h"

namespace {

const HRESULT kCancelledCode = HRESULT_FROM_WIN32(ERROR_CANCELLED);

enum class Operation { Open, Save };

// One PKR_ShowOpenFile (or PKR_ShowSaveFile) on a thread of its own, as a
// dialog job runs it: PKR_Init, PKR_UseCloser, the operation, PKR_Quit.
class DialogCall {
 public:
  explicit DialogCall(DialogCloser closer, std::string title = "",
                      HWND owner = nullptr,
                      Operation operation = Operation::Open)
      : title_(std::move(title)) {
    worker_ = std::thread([this, closer, owner, operation] {
      simThread_ = sim::CurrentThread();
      PKR_Init();
      PKR_UseCloser(closer);
      const char* title = title_.empty() ? nullptr : title_.c_str();
      WindowHandle parent = {owner != nullptr ? 1 : 0, owner};
      char* path = nullptr;
      if (operation == Operation::Save) {
        SaveFileOptions options =
            SaveOptions(kNoFilters, nullptr, nullptr, title);
        options.parentWindow = parent;
        result_ = PKR_ShowSaveFile(&path, &options);
      } else {
        OpenFileOptions options = OpenOptions(kNoFilters, nullptr, title);
        options.parentWindow = parent;
        result_ = PKR_ShowOpenFile(&path, &options);
      }
      if (result_ == Chosen) {
        path_ = path;
        PKR_FreePath(path);
      }
      lastError_ = LastError();
      PKR_UseCloser(nullptr);
      PKR_Quit();
      std::lock_guard<std::mutex> guard(lock_);
      done_ = true;
      returned_.notify_all();
    });
  }
  ~DialogCall() {
    if (worker_.joinable()) Join();
  }

  // Waits for the call to return. One that does not is a failure, and its
  // dialog is let go so that the case ends.
  void Join() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!returned_.wait_for(guard, std::chrono::milliseconds(kDeadlineMs),
                            [this] { return done_; })) {
      ADD_FAILURE() << "the dialog's call did not return";
      sim::Release();
    }
    guard.unlock();
    worker_.join();
  }
  DialogResult result() const { return result_; }
  const std::string& path() const { return path_; }
  const std::string& lastError() const { return lastError_; }
  // The thread's id as GetCurrentThreadId gives it.
  DWORD thread() const { return static_cast<DWORD>(simThread_); }

 private:
  std::string title_;
  std::atomic<int> simThread_{0};
  DialogResult result_ = Failed;
  std::string path_;
  std::string lastError_ = "<not run>";
  std::mutex lock_;
  std::condition_variable returned_;
  bool done_ = false;
  std::thread worker_;
};

// A closer for one case, freed at its end.
class CloserTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(PKR_NewCloser(&closer_), Chosen);
  }
  void TearDown() override {
    PKR_FreeCloser(closer_);
    SimTest::TearDown();
  }

  // Shows a dialog answered by `answer` under the case's closer, on a thread
  // of its own; closes it from this thread once it is shown, and waits for
  // the call to return.
  std::unique_ptr<DialogCall> CloseOnceShown(
      sim::Answer answer, Operation operation = Operation::Open) {
    sim::ScriptAnswer(std::move(answer));
    auto call = std::make_unique<DialogCall>(closer_, "", nullptr, operation);
    EXPECT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
    EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);
    call->Join();
    return call;
  }

  // A fresh closer for the next case of a table (a close is for good),
  // made before the case's sim::Reset so that its audit leaves it out.
  void RenewCloser() {
    PKR_FreeCloser(closer_);
    ASSERT_EQ(PKR_NewCloser(&closer_), Chosen);
  }

  DialogCloser closer_ = nullptr;
};

TEST_F(CloserTest, ClosingAShownDialogCancelsItOnItsOwnThread) {
  std::unique_ptr<DialogCall> shown =
      CloseOnceShown(sim::Held(sim::Choose({"C:\\a.txt"})));
  const DialogCall& call = *shown;
  EXPECT_EQ(LastError(), kNothingRecorded);
  EXPECT_EQ(call.result(), Cancelled);
  EXPECT_EQ(call.lastError(), "<none>");  // the dialog thread recorded nothing

  int dialogThread = 0;
  int postedTo = -1;
  for (const sim::Call& c : sim::Journal()) {
    if (c.operation == "Show") dialogThread = c.thread;
    if (c.operation == "PostThreadMessageW") {
      postedTo = static_cast<int>(std::stoul(c.args[0], nullptr, 16));
      // Posted from the test's thread.
      EXPECT_NE(c.thread, static_cast<int>(call.thread()));
    }
    if (c.operation == "Close") {
      EXPECT_EQ(c.args[0], "ERROR_CANCELLED");
      EXPECT_EQ(c.thread, static_cast<int>(call.thread()));
    }
    if (c.operation == "Show") {
      EXPECT_EQ(c.result, kCancelledCode);
    }
  }
  EXPECT_EQ(dialogThread, static_cast<int>(call.thread()));
  EXPECT_EQ(postedTo, dialogThread);
  // The window was there at once: no timer, and the message was taken.
  for (const auto& [operation, count] :
       std::vector<std::pair<std::string, int>>{{"SetWindowsHookExW", 1},
                                                {"PostThreadMessageW", 1},
                                                {"GetWindow", 1},
                                                {"Close", 1},
                                                {"UnhookWindowsHookEx", 1},
                                                {"SetTimer", 0},
                                                {"PeekMessageW", 0}}) {
    EXPECT_EQ(CountCalls(operation), count) << operation;
  }
}

TEST_F(CloserTest, WithoutACloserNoneOfItsCallsAreMade) {
  // A thread that used a closer and then named none runs as if it never had.
  std::thread([&] {
    PKR_Init();
    PKR_UseCloser(closer_);
    PKR_UseCloser(nullptr);
    EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);
    OpenFileOptions options = OpenOptions();
    char* path = nullptr;
    EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Cancelled);
    PKR_Quit();
  }).join();
  EXPECT_EQ(Operations(),
            (std::vector<std::string>{"CoInitializeEx", "CoCreateInstance",
                                      "SetFileTypes", "GetOptions",
                                      "SetOptions", "Show", "CoUninitialize"}));
}

TEST_F(CloserTest, AClosedCloserEndsEveryLaterOperationBeforeItStarts) {
  sim::ScriptAnswer(sim::Choose({"C:\\first.txt"}));
  {
    DialogCall first(closer_);
    first.Join();
    ASSERT_EQ(first.result(), Chosen);
    EXPECT_EQ(first.path(), "C:\\first.txt");
  }
  // After its dialog closed a close changes nothing there, and tells no one.
  EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);
  EXPECT_EQ(CountCalls("PostThreadMessageW"), 0);
  EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);

  sim::Reset();
  sim::ScriptAnswer(sim::Choose({"C:\\second.txt"}));
  DialogCall second(closer_);
  second.Join();
  EXPECT_EQ(second.result(), Cancelled);
  EXPECT_EQ(second.lastError(), "<none>");
  EXPECT_EQ(Operations(),
            (std::vector<std::string>{"CoInitializeEx", "CoUninitialize"}));
  EXPECT_TRUE(sim::ShownDialogs().empty());
}

TEST_F(CloserTest, ClosingDuringSetUpShowsNothing) {
  // The close comes while the named step is being made; whatever the step,
  // the dialog is set up to its end, never shown, and all of it released.
  const struct {
    const char* operation;
    int nth;
  } steps[] = {
      {"CoCreateInstance", 1},
      {"SetFileTypes", 1},
      {"SetFileTypeIndex", 1},
      {"SetDefaultExtension", 1},
      {"SHCreateItemFromParsingName", 1},
      {"SetDefaultFolder", 1},
      {"GetOptions", 1},
      {"SetOptions", 1},
      {"SetTitle", 1},
      {"SetOkButtonLabel", 1},
      {"SetCancelButtonLabel", 1},
      {"QueryInterface", 2},  // IOleWindow, the last step before the hook
      {"SetWindowsHookExW", 1},
      {"GetCurrentThreadId", 1},
  };
  const std::vector<FilterItem> filters = {{"Text", "txt"}};
  for (const auto& step : steps) {
    std::string context =
        std::string(step.operation) + " #" + std::to_string(step.nth);
    TableCase([&] {
      DialogCloser closer = nullptr;
      ASSERT_EQ(PKR_NewCloser(&closer), Chosen);
      sim::OnCall(step.operation, step.nth,
                  [closer] { PKR_CloseDialog(closer); });
      sim::ScriptAnswer(sim::Choose({"C:\\a.txt"}));
      PKR_UseCloser(closer);
      OpenFileOptions options =
          OpenOptions(filters, "C:/x", "Title", "Accept", "Leave");
      char* path = nullptr;
      EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Cancelled) << context;
      PKR_UseCloser(nullptr);
      EXPECT_EQ(LastError(), kNothingRecorded) << context;
      EXPECT_EQ(CountCalls("Show"), 0) << context;
      EXPECT_EQ(CountCalls("PostThreadMessageW"), 0) << context;
      EXPECT_EQ(CountCalls("SetWindowsHookExW"),
                CountCalls("UnhookWindowsHookEx"))
          << context;
      EXPECT_EQ(CountCalls(step.operation), step.nth) << context;
      PKR_FreeCloser(closer);
    });
  }
}

TEST_F(CloserTest, ClosingTwiceOrFromManyThreadsAtOnceTellsTheDialogOnce) {
  for (int closers : {2, 8}) {
    sim::Reset();
    sim::ScriptAnswer(sim::Held(sim::Cancel()));
    DialogCall call(closer_);
    ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int i = 0; i < closers; ++i) {
      threads.emplace_back([&] {
        if (PKR_CloseDialog(closer_) != Chosen) ++failed;
      });
    }
    for (std::thread& thread : threads) thread.join();
    call.Join();
    EXPECT_EQ(call.result(), Cancelled) << closers;
    EXPECT_EQ(failed, 0) << closers;
    EXPECT_EQ(CountCalls("PostThreadMessageW"), 1) << closers;
    EXPECT_EQ(CountCalls("Close"), 1) << closers;
    ExpectCleanAudit();
    PKR_FreeCloser(closer_);
    ASSERT_EQ(PKR_NewCloser(&closer_), Chosen);
  }
}

TEST_F(CloserTest, WithNoWindowYetTheCloseIsTriedAgainOnATimer) {
  // The dialog's window comes at the third look.
  std::unique_ptr<DialogCall> call =
      CloseOnceShown(sim::NoWindowFor(2, sim::Held(sim::Choose({"C:\\a"}))));
  EXPECT_EQ(call->result(), Cancelled);
  EXPECT_EQ(call->lastError(), "<none>");
  std::vector<std::string> closing;
  for (const std::string& operation : Operations()) {
    if (operation == "GetWindow" || operation == "SetTimer" ||
        operation == "Close" || operation == "KillTimer") {
      closing.push_back(operation);
    }
  }
  // One timer, never set again while it runs, and stopped once closed.
  EXPECT_EQ(closing,
            (std::vector<std::string>{"GetWindow", "SetTimer", "GetWindow",
                                      "GetWindow", "Close", "KillTimer"}));
  for (const sim::Call& c : sim::Journal()) {
    if (c.operation == "SetTimer") {
      EXPECT_EQ(c.args[0], "null");  // a thread timer: no window of anyone's
    }
  }
}

// --- The dialog's own prompt ----------------------------------------------

// The save dialog asks before it replaces a file, in a window that it owns
// and that disables it meanwhile; it ignores Close until the prompt has
// gone. Each kind of prompt goes on one message only.
const struct PromptCase {
  const char* name;
  sim::Answer::Prompt prompt;
  const char* endedBy;  // that message, as the journal writes it
} kPrompts[] = {
    {"Windows's Yes/No box", sim::Answer::Prompt::YesNoBox, "0x111"},
    {"a Yes/No task dialog", sim::Answer::Prompt::YesNoTaskDialog, "0x466"},
    {"a notice with OK only", sim::Answer::Prompt::Notice, "0x10"},
};

// What the close posts to a prompt at each try, in order: No through the
// button's WM_COMMAND, No as a task dialog's button, and WM_CLOSE.
const std::vector<std::string> kPromptPosts = {"0x111 0x7", "0x466 0x7",
                                               "0x10 0x0"};

// The user chose a file that exists, and the question is up.
sim::Answer ReplaceQuestion(sim::Answer::Prompt prompt) {
  return sim::WithPrompt(sim::Held(sim::Choose({"C:\\existing.txt"})), prompt);
}

// The dialog's window, as the close first asks whether it takes input.
std::string DialogWindow() {
  for (const sim::Call& c : sim::Journal()) {
    if (c.operation == "IsWindowEnabled") return c.args[0];
  }
  return "<never asked>";
}

TEST_F(CloserTest, TheDialogsPromptIsAnsweredNoThenTheDialogCloses) {
  for (const PromptCase& prompt : kPrompts) {
    SCOPED_TRACE(prompt.name);
    RenewCloser();
    sim::Reset();
    HWND bystander = sim::CreateWindow();
    std::unique_ptr<DialogCall> call =
        CloseOnceShown(ReplaceQuestion(prompt.prompt), Operation::Save);
    // Nothing is replaced: the dialog gives no path.
    EXPECT_EQ(call->result(), Cancelled);
    EXPECT_EQ(call->path(), "");
    EXPECT_EQ(call->lastError(), "<none>");
    std::vector<std::string> closing;
    std::set<std::string> postedTo;
    for (const sim::Call& c : sim::Journal()) {
      if (c.operation == "PostMessageW") {
        closing.push_back(c.args[1] + " " + c.args[2]);
        postedTo.insert(c.args[0]);
      }
      if (c.operation == "Close" || c.operation == "SetTimer") {
        closing.push_back(c.operation);
      }
    }
    // The prompt, answered at the first try; the dialog at the next tick,
    // once it takes input again.
    std::vector<std::string> expected = kPromptPosts;
    expected.insert(expected.end(), {"SetTimer", "Close"});
    EXPECT_EQ(closing, expected);
    // One window, the prompt: not the dialog's own, nor the bystander (the
    // stand-in takes a post to a window of the test's for misuse).
    EXPECT_EQ(postedTo.size(), 1u);
    EXPECT_EQ(postedTo.count(DialogWindow()), 0u);
    sim::DestroyWindow(bystander);
    ExpectCleanAudit();
  }
}

TEST_F(CloserTest, APostToThePromptThatFailsIsMadeAgainAtTheNextTick) {
  // Each post to the prompt failing in turn, for each kind of prompt: the
  // failure leaves its own message, and where it was the post that ends the
  // prompt, all are posted again on the retry timer.
  const std::map<std::string, std::string> messages = {
      {"0x111", "Failed to answer No to the dialog's prompt."},
      {"0x466", "Failed to answer No to the dialog's task dialog."},
      {"0x10", "Failed to close the dialog's prompt."},
  };
  for (const PromptCase& prompt : kPrompts) {
    for (size_t nth = 1; nth <= kPromptPosts.size(); ++nth) {
      std::string failing = kPromptPosts[nth - 1];
      std::string posted = failing.substr(0, failing.find(' '));
      SCOPED_TRACE(std::string(prompt.name) + ", failing " + failing);
      RenewCloser();
      sim::Reset();
      sim::FailCall("PostMessageW", static_cast<int>(nth), E_FAIL);
      std::unique_ptr<DialogCall> call =
          CloseOnceShown(ReplaceQuestion(prompt.prompt), Operation::Save);
      EXPECT_EQ(call->result(), Cancelled);
      EXPECT_EQ(call->path(), "");
      EXPECT_EQ(call->lastError(), messages.at(posted));
      bool again = posted == prompt.endedBy;
      EXPECT_EQ(CountCalls("PostMessageW"), again ? 6 : 3);
      EXPECT_EQ(CountCalls("SetTimer"), 1);
      EXPECT_EQ(CountCalls("Close"), 1);
      ExpectCleanAudit();
    }
  }
}

TEST_F(CloserTest, AStaleCloseMessageIsIgnoredByTheNextDialogOnTheThread) {
  // The first dialog's close message stays queued: its Show fails at once and
  // the backend's clean-up cannot take the message. The next dialog on the
  // same thread, under another closer, takes it and must stay open.
  DialogCloser second = nullptr;
  ASSERT_EQ(PKR_NewCloser(&second), Chosen);
  sim::FailCall("Show", 1, E_FAIL);
  sim::OnCall("Show", 1, [&] { PKR_CloseDialog(closer_); });
  sim::FailCall("PeekMessageW", 1, E_FAIL);
  sim::ScriptAnswer(sim::ForTitle("second", sim::Held(sim::Choose({"C:\\b"}))));
  std::atomic<bool> firstDone{false};
  DialogResult firstResult = Chosen, secondResult = Failed;
  std::string secondPath;
  std::thread worker([&] {
    PKR_Init();
    PKR_UseCloser(closer_);
    OpenFileOptions first = OpenOptions(kNoFilters, nullptr, "first");
    char* path = nullptr;
    firstResult = PKR_ShowOpenFile(&path, &first);
    firstDone = true;
    PKR_UseCloser(second);
    OpenFileOptions next = OpenOptions(kNoFilters, nullptr, "second");
    secondResult = PKR_ShowOpenFile(&path, &next);
    if (secondResult == Chosen) {
      secondPath = path;
      PKR_FreePath(path);
    }
    PKR_UseCloser(nullptr);
    PKR_Quit();
  });
  // The loop takes the message off the queue before the hooks see it, with
  // the lock let go meanwhile: the backend's hook has decided only once it
  // has passed the message on, the last thing it does.
  ASSERT_TRUE(sim::WaitUntil(
      [&] {
        return firstDone && sim::ShowingCount() == 1 &&
               sim::TakeAudit().postedMessages == 0 &&
               CountCalls("CallNextHookEx") >= 1;
      },
      kDeadlineMs));
  EXPECT_EQ(firstResult, Failed);
  // Taken by the second dialog's loop and left unanswered.
  EXPECT_EQ(CountCalls("Close"), 0);
  EXPECT_EQ(CountCalls("GetWindow"), 0);
  sim::Release("second");
  worker.join();
  EXPECT_EQ(secondResult, Chosen);
  EXPECT_EQ(secondPath, "C:\\b");
  PKR_FreeCloser(second);
}

TEST_F(CloserTest, AUserWhoAcceptsInTheSameMomentKeepsTheChoice) {
  // The user lets the dialog go while the close is under way, just before
  // the backend asks the dialog to close.
  sim::OnCall("GetWindow", 1, [] { sim::Release(); });
  std::unique_ptr<DialogCall> call =
      CloseOnceShown(sim::Held(sim::Choose({"C:\\kept.txt"})));
  EXPECT_EQ(call->result(), Chosen);
  EXPECT_EQ(call->path(), "C:\\kept.txt");
  EXPECT_EQ(CountCalls("Close"), 1);
}

TEST_F(CloserTest, ClosingOneDialogLeavesTheOthersOpen) {
  DialogCloser other = nullptr;
  ASSERT_EQ(PKR_NewCloser(&other), Chosen);
  sim::ScriptAnswer(sim::ForTitle("A", sim::Held(sim::Choose({"C:\\a"}))));
  sim::ScriptAnswer(sim::ForTitle("B", sim::Held(sim::Choose({"C:\\b"}))));
  {
    DialogCall a(closer_, "A");
    DialogCall b(other, "B");
    ASSERT_TRUE(sim::WaitUntilShowing(2, kDeadlineMs));
    EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);
    a.Join();
    EXPECT_EQ(a.result(), Cancelled);
    EXPECT_EQ(sim::ShowingCount(), 1);
    sim::Release("B");
    b.Join();
    EXPECT_EQ(b.result(), Chosen);
    EXPECT_EQ(b.path(), "C:\\b");
  }
  PKR_FreeCloser(other);
}

TEST_F(CloserTest, OtherHooksOfTheThreadStillSeeEveryMessage) {
  static thread_local int seen = 0;
  struct Counting {
    static LRESULT CALLBACK Hook(int code, WPARAM removal, LPARAM message) {
      ++seen;
      return CallNextHookEx(nullptr, code, removal, message);
    }
  };
  sim::ScriptAnswer(sim::Held(sim::Cancel()));
  int seenByOwnHook = 0;
  std::thread worker([&] {
    PKR_Init();
    HHOOK own = SetWindowsHookExW(WH_GETMESSAGE, Counting::Hook, nullptr,
                                  GetCurrentThreadId());
    PKR_UseCloser(closer_);
    OpenFileOptions options = OpenOptions();
    char* path = nullptr;
    EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Cancelled);
    PKR_UseCloser(nullptr);
    seenByOwnHook = seen;
    UnhookWindowsHookEx(own);
    PKR_Quit();
  });
  ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
  PKR_CloseDialog(closer_);
  worker.join();
  EXPECT_EQ(seenByOwnHook, 1);  // the close message, passed on to it
}

TEST_F(CloserTest, AFailedPostIsTriedAgainByTheNextClose) {
  sim::ScriptAnswer(sim::Held(sim::Choose({"C:\\a"})));
  sim::FailCall("PostThreadMessageW", 1, E_ACCESSDENIED);
  DialogCall call(closer_);
  ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
  EXPECT_EQ(PKR_CloseDialog(closer_), Failed);
  EXPECT_EQ(LastError(), "Failed to post the close message to the dialog.");
  EXPECT_EQ(sim::ShowingCount(), 1);  // still open
  EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);
  call.Join();
  EXPECT_EQ(call.result(), Cancelled);
  EXPECT_EQ(CountCalls("PostThreadMessageW"), 2);
}

TEST_F(CloserTest, ATimerThatCannotStartLeavesTheCloseToTheNextMessage) {
  sim::ScriptAnswer(sim::NoWindowFor(1, sim::Held(sim::Choose({"C:\\a"}))));
  sim::FailCall("SetTimer", 1, E_OUTOFMEMORY);
  DialogCall call(closer_);
  ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
  PKR_CloseDialog(closer_);
  ASSERT_TRUE(
      sim::WaitUntil([] { return CountCalls("SetTimer") == 1; }, kDeadlineMs));
  EXPECT_EQ(sim::ShowingCount(), 1);
  // Any message the dialog's loop takes next finishes the close.
  EXPECT_TRUE(PostThreadMessageW(call.thread(), WM_APP + 7, 0, 0));
  call.Join();
  EXPECT_EQ(call.result(), Cancelled);
  EXPECT_EQ(call.lastError(), "Failed to start the close timer.");
  EXPECT_EQ(CountCalls("GetWindow"), 2);
  EXPECT_EQ(CountCalls("SetTimer"), 1);
  EXPECT_EQ(CountCalls("KillTimer"), 0);
}

TEST_F(CloserTest, ACloserThatCannotBeMadeSaysWhy) {
  sim::FailAllocation(sim::Heap::Backend,
                      sim::AllocationCount(sim::Heap::Backend) + 1);
  DialogCloser canary = closer_;
  DialogCloser made = canary;
  EXPECT_EQ(PKR_NewCloser(&made), Failed);
  EXPECT_EQ(made, canary);
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
}

// --- Owner windows --------------------------------------------------------

using OwnerTest = CloserTest;

TEST_F(OwnerTest, AnOwnedDialogDisablesItsOwnerWhileShown) {
  for (bool closedByCloser : {false, true}) {
    sim::Reset();
    HWND owner = sim::CreateWindow();
    HWND bystander = sim::CreateWindow();
    sim::ScriptAnswer(sim::Held(sim::Choose({"C:\\a"})));
    {
      DialogCall call(closer_, "", owner);
      ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
      EXPECT_FALSE(sim::WindowEnabled(owner));
      if (closedByCloser) {
        PKR_CloseDialog(closer_);
      } else {
        sim::Release();
      }
      call.Join();
      EXPECT_EQ(call.result(), closedByCloser ? Cancelled : Chosen);
    }
    EXPECT_TRUE(sim::WindowEnabled(owner)) << closedByCloser;
    EXPECT_EQ(sim::ShownDialogs().at(0).owner,
              reinterpret_cast<uintptr_t>(owner));
    sim::DestroyWindow(owner);
    sim::DestroyWindow(bystander);
    ExpectCleanAudit();
    PKR_FreeCloser(closer_);
    ASSERT_EQ(PKR_NewCloser(&closer_), Chosen);
  }
}

TEST_F(OwnerTest, AnOwnerDisabledBeforeStaysDisabled) {
  HWND owner = sim::CreateWindow();
  EnableWindow(owner, FALSE);
  DialogCall call(nullptr, "", owner);
  call.Join();
  EXPECT_EQ(call.result(), Cancelled);
  EXPECT_FALSE(sim::WindowEnabled(owner));
  sim::DestroyWindow(owner);
}

TEST_F(OwnerTest, DestroyingTheOwnerLeavesItsDialogOpenAndClosable) {
  // As in Wine: a window of another thread does not go with its owner.
  HWND owner = sim::CreateWindow();
  sim::ScriptAnswer(sim::Held(sim::Choose({"C:\\a"})));
  DialogCall call(closer_, "", owner);
  ASSERT_TRUE(sim::WaitUntilShowing(1, kDeadlineMs));
  sim::DestroyWindow(owner);
  EXPECT_EQ(sim::ShowingCount(), 1);
  EXPECT_EQ(PKR_CloseDialog(closer_), Chosen);
  call.Join();
  EXPECT_EQ(call.result(), Cancelled);
  EXPECT_FALSE(sim::WindowExists(owner));
}

TEST_F(OwnerTest, AnOwnerThatIsNoWindowShowsNothingAndGivesNoResult) {
  // As Wine's Shell does: Show succeeds at once without a dialog, and the
  // dialog then has no result to give.
  HWND destroyed = sim::CreateWindow();
  sim::DestroyWindow(destroyed);
  const HWND owners[] = {reinterpret_cast<HWND>(uintptr_t{0x1234}), destroyed};
  const std::vector<FilterItem> filters = {{"Text", "txt"}};
  for (HWND owner : owners)
    TableCase([&] {
      sim::ScriptAnswer(sim::Choose({"C:\\never"}));
      WindowHandle parent = {1, owner};
      OpenFileOptions open = OpenOptions(filters);
      open.parentWindow = parent;
      SaveFileOptions save = SaveOptions(filters);
      save.parentWindow = parent;
      FolderOptions folder = FolderOpts();
      folder.parentWindow = parent;
      char* path = nullptr;
      PathSet set = nullptr;
      const struct {
        const char* name;
        DialogResult result;
        std::string message;
      } outcomes[] = {
          {"PKR_ShowOpenFile", PKR_ShowOpenFile(&path, &open), LastError()},
          {"PKR_ShowOpenFiles", PKR_ShowOpenFiles(&set, &open), LastError()},
          {"PKR_ShowSaveFile", PKR_ShowSaveFile(&path, &save), LastError()},
          {"PKR_ShowPickFolder", PKR_ShowPickFolder(&path, &folder),
           LastError()},
          {"PKR_ShowPickFolders", PKR_ShowPickFolders(&set, &folder),
           LastError()},
      };
      for (const auto& outcome : outcomes) {
        bool single = std::string(outcome.name).back() != 's';
        EXPECT_EQ(outcome.result, Failed) << outcome.name;
        EXPECT_EQ(outcome.message, single ? "Could not get shell item from "
                                            "dialog."
                                          : "Could not get shell items.")
            << outcome.name;
      }
      EXPECT_TRUE(sim::ShownDialogs().empty());
      // Nobody saw a dialog, so the answer is still there for one.
      OpenFileOptions unowned = OpenOptions();
      EXPECT_EQ(PKR_ShowOpenFile(&path, &unowned), Chosen);
      PKR_FreePath(path);
    });
}

}  // namespace
