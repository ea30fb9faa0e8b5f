// Dialogs on several threads at once: set-up runs one at a time, Show does
// not, and each thread keeps its own COM start and its own messages.

#include <thread>

#include "test_support.h"

namespace {

using ThreadsTest = SimTest;

TEST_F(ThreadsTest, SeveralDialogsStayOpenAtOnce) {
  const int kDialogs = 4;
  std::vector<std::string> results(kDialogs);
  for (int i = 0; i < kDialogs; ++i) {
    std::string title = "dialog " + std::to_string(i);
    sim::ScriptAnswer(sim::ForTitle(
        title, sim::Held(sim::Choose({"C:\\file" + std::to_string(i)}))));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kDialogs; ++i) {
    threads.emplace_back([i, &results] {
      std::string title = "dialog " + std::to_string(i);
      EXPECT_EQ(PKR_Init(), Chosen);
      OpenFileOptions options = OpenOptions(kNoFilters, nullptr, title.c_str());
      char* path = nullptr;
      if (PKR_ShowOpenFile(&path, &options) == Chosen) {
        results[i] = path;
        PKR_FreePath(path);
      }
      PKR_Quit();
    });
  }
  // All four are inside Show at the same time: none waits for another.
  EXPECT_TRUE(sim::WaitUntilShowing(kDialogs, kDeadlineMs));
  sim::Release();
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kDialogs; ++i) {
    EXPECT_EQ(results[i], "C:\\file" + std::to_string(i));
  }
  sim::Audit audit = sim::TakeAudit();
  EXPECT_EQ(audit.apartments.size(), static_cast<size_t>(kDialogs));
}

TEST_F(ThreadsTest, ConcurrentDialogFailuresEachReadTheirOwnMessage) {
  // One dialog fails in Show while held; the other fails in its set-up
  // meanwhile. Each thread still reads its own message afterwards.
  sim::ScriptAnswer(sim::ForTitle("held", sim::Held(sim::FailShow(E_FAIL))));
  sim::SetParsingResult("C:\\denied", E_ACCESSDENIED);
  std::string heldMessage, setUpMessage;
  std::thread held([&] {
    PKR_Init();
    OpenFileOptions options = OpenOptions(kNoFilters, nullptr, "held");
    char* path = nullptr;
    EXPECT_EQ(PKR_ShowOpenFile(&path, &options), Failed);
    heldMessage = LastError();
    PKR_Quit();
  });
  if (!sim::WaitUntilShowing(1, kDeadlineMs)) {
    ADD_FAILURE() << "the held dialog did not show";
    sim::Release();
    held.join();
    return;
  }
  std::thread other([&] {
    PKR_Init();
    FolderOptions options = FolderOpts("C:/denied");
    char* path = nullptr;
    EXPECT_EQ(PKR_ShowPickFolder(&path, &options), Failed);
    setUpMessage = LastError();
    PKR_Quit();
  });
  other.join();
  sim::Release("held");
  held.join();
  EXPECT_EQ(heldMessage, "File dialog box show failed.");
  EXPECT_EQ(setUpMessage,
            "Failed to create ShellItem for setting the default path.");
}

}  // namespace
