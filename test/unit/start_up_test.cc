// COM start-up and shut-down on the calling thread, and the last-error text.

#include <future>
#include <thread>

#include "test_support.h"

namespace {

using StartUpTest = SimTest;

// Each case runs on a thread of its own, so that its COM state and its
// last-error text start fresh.
template <class Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST_F(StartUpTest, StartsApartmentAndEndsIt) {
  OnNewThread([] {
    EXPECT_EQ(PKR_Init(), Chosen);
    PKR_Quit();
    ASSERT_EQ(sim::Journal().size(), 2u);
    EXPECT_EQ(sim::Describe(sim::Journal()[0]),
              "com CoInitializeEx(0x6) -> S_OK");
    EXPECT_EQ(sim::Journal()[1].operation, "CoUninitialize");
  });
}

TEST_F(StartUpTest, RepeatedStartInSameModelIsEndedOnce) {
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(PKR_Init(), Chosen);
    EXPECT_EQ(sim::Journal().back().result, S_FALSE);
    PKR_Quit();
    EXPECT_EQ(CountCalls("CoUninitialize"), 1);
    CoUninitialize();  // the thread's own start
  });
}

TEST_F(StartUpTest, OtherModelIsUsedAsItIsAndLeftToItsOwner) {
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(PKR_Init(), Chosen);
    EXPECT_EQ(sim::Journal().back().result, RPC_E_CHANGED_MODE);
    EXPECT_EQ(PKR_GetError(), nullptr);
    PKR_Quit();
    EXPECT_EQ(CountCalls("CoUninitialize"), 0);
    CoUninitialize();
  });
}

TEST_F(StartUpTest, FailedStartRecordsMessageAndQuitDoesNothing) {
  OnNewThread([] {
    // A thread that started COM before: a failed start must clear the flag.
    ASSERT_EQ(PKR_Init(), Chosen);
    PKR_Quit();
    sim::FailCall("CoInitializeEx", 2, E_OUTOFMEMORY);
    EXPECT_EQ(PKR_Init(), Failed);
    EXPECT_EQ(LastError(), "Failed to initialize COM.");
    PKR_Quit();
    EXPECT_EQ(CountCalls("CoUninitialize"), 1);
  });
}

TEST_F(StartUpTest, LastErrorIsNoneUntilAFailureAndOutlivesSuccess) {
  OnNewThread([] {
    EXPECT_EQ(PKR_GetError(), nullptr);
    sim::FailCall("CoInitializeEx", 1, E_FAIL);
    EXPECT_EQ(PKR_Init(), Failed);
    const char* message = PKR_GetError();
    EXPECT_EQ(PKR_Init(), Chosen);
    PKR_Quit();
    // The same constant, not a copy.
    EXPECT_EQ(PKR_GetError(), message);
    EXPECT_STREQ(message, "Failed to initialize COM.");
  });
}

TEST_F(StartUpTest, AllocationFailureRecordsItsMessage) {
  sim::FailAllocation(sim::Heap::Backend, 1);
  EXPECT_EQ(PKRi_Malloc(16), nullptr);
  EXPECT_EQ(LastError(), "PKRi_Malloc failed.");
}

TEST(DebugCheckDeathTest, FreeOfNothingNamesTheCondition) {
  EXPECT_DEATH(PKRi_Free(nullptr), "debug check failed: ptr");
}

// Two threads fail at once with different messages; each reads its own even
// though the other failed in between.
TEST_F(StartUpTest, ConcurrentFailuresEachReadTheirOwnMessage) {
  std::promise<void> firstFailed, secondFailed;
  std::string firstRead, secondRead;

  std::thread first([&] {
    sim::FailCall("CoInitializeEx", 1, E_FAIL);
    EXPECT_EQ(PKR_Init(), Failed);
    firstFailed.set_value();
    secondFailed.get_future().wait();
    firstRead = LastError();
  });
  std::thread second([&] {
    firstFailed.get_future().wait();
    sim::FailAllocation(sim::Heap::Backend, 1);
    EXPECT_EQ(PKRi_Malloc(8), nullptr);
    secondRead = LastError();
    secondFailed.set_value();
  });
  first.join();
  second.join();
  EXPECT_EQ(firstRead, "Failed to initialize COM.");
  EXPECT_EQ(secondRead, "PKRi_Malloc failed.");
}

// Each thread's PKR_Quit ends what its own PKR_Init started, however the two
// interleave.
TEST_F(StartUpTest, QuitActsOnItsOwnThreadsStart) {
  std::promise<void> firstStarted, secondFailed;
  std::thread first([&] {
    EXPECT_EQ(PKR_Init(), Chosen);
    firstStarted.set_value();
    secondFailed.get_future().wait();
    PKR_Quit();
  });
  std::thread second([&] {
    firstStarted.get_future().wait();
    sim::FailCall("CoInitializeEx", 2, E_FAIL);
    EXPECT_EQ(PKR_Init(), Failed);
    PKR_Quit();
    secondFailed.set_value();
  });
  first.join();
  second.join();
  sim::Audit audit = sim::TakeAudit();
  ASSERT_EQ(audit.apartments.size(), 1u);
  EXPECT_EQ(audit.apartments[0].starts, 1);
  EXPECT_EQ(audit.apartments[0].ends, 1);
}

}  // namespace
