// Shared helpers of the backend unit tests: a fixture that starts each case
// on a fresh simulated platform and checks its audits at the end, and small
// builders for option records.
#ifndef TEST_UNIT_TEST_SUPPORT_H_
#define TEST_UNIT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkr.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "sim_control.h"

// How long a wait for another thread may take. It only guards against a
// hang: every wait ends on an event, far sooner, under valgrind too.
inline constexpr int kDeadlineMs = 120000;

inline std::string LastError() {
  const char* text = PKR_GetError();
  return text != nullptr ? text : "<none>";
}

inline void ExpectCleanAudit() {
  std::string problems;
  EXPECT_TRUE(sim::AuditIsClean(sim::TakeAudit(), &problems)) << problems;
}

// The journal's operations in order, without reference counting.
inline std::vector<std::string> Operations() {
  std::vector<std::string> operations;
  for (const sim::Call& call : sim::Journal()) {
    if (call.operation != "AddRef" && call.operation != "Release") {
      operations.push_back(call.operation);
    }
  }
  return operations;
}

inline int CountCalls(const std::string& operation) {
  int count = 0;
  for (const sim::Call& call : sim::Journal()) {
    if (call.operation == operation) ++count;
  }
  return count;
}

// Every case starts on a reset platform; whatever it did, nothing may be
// left held, COM must be balanced and nothing misused.
// The last-error text of the test's thread at the start of every case, so
// that "nothing recorded" reads the same whichever case ran before.
inline constexpr char kNothingRecorded[] = "<nothing recorded>";

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    PKRi_SetError(kNothingRecorded);
  }
  void TearDown() override { ExpectCleanAudit(); }
};

// A case that runs its dialogs on the test's thread between PKR_Init and
// PKR_Quit.
class DialogTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(PKR_Init(), Chosen);
  }
  void TearDown() override {
    PKR_Quit();
    SimTest::TearDown();
  }
};

// A record points into the filter vector, so the builders take lvalues only.
OpenFileOptions OpenOptions(std::vector<FilterItem>&& filters, ...) = delete;
SaveFileOptions SaveOptions(std::vector<FilterItem>&& filters, ...) = delete;

inline OpenFileOptions OpenOptions(const std::vector<FilterItem>& filters,
                                   const char* defaultPath = nullptr,
                                   const char* title = nullptr,
                                   const char* acceptLabel = nullptr,
                                   const char* cancelLabel = nullptr) {
  OpenFileOptions options = {};
  options.filterList = filters.empty() ? nullptr : filters.data();
  options.filterCount = static_cast<uint32_t>(filters.size());
  options.defaultPath = defaultPath;
  options.title = title;
  options.acceptLabel = acceptLabel;
  options.cancelLabel = cancelLabel;
  return options;
}

inline SaveFileOptions SaveOptions(const std::vector<FilterItem>& filters,
                                   const char* defaultPath = nullptr,
                                   const char* defaultName = nullptr,
                                   const char* title = nullptr,
                                   const char* acceptLabel = nullptr,
                                   const char* cancelLabel = nullptr) {
  SaveFileOptions options = {};
  options.filterList = filters.empty() ? nullptr : filters.data();
  options.filterCount = static_cast<uint32_t>(filters.size());
  options.defaultPath = defaultPath;
  options.defaultName = defaultName;
  options.title = title;
  options.acceptLabel = acceptLabel;
  options.cancelLabel = cancelLabel;
  return options;
}

inline const std::vector<FilterItem> kNoFilters;

inline OpenFileOptions OpenOptions() { return OpenOptions(kNoFilters); }

inline FolderOptions FolderOpts(const char* defaultPath = nullptr,
                                const char* title = nullptr,
                                const char* acceptLabel = nullptr,
                                const char* cancelLabel = nullptr) {
  FolderOptions options = {};
  options.defaultPath = defaultPath;
  options.title = title;
  options.acceptLabel = acceptLabel;
  options.cancelLabel = cancelLabel;
  return options;
}

// One case of a table: a fresh platform, the body between PKR_Init and
// PKR_Quit, then the audits.
template <class Body>
void TableCase(Body body) {
  sim::Reset();
  PKRi_SetError(kNothingRecorded);
  ASSERT_EQ(PKR_Init(), Chosen);
  body();
  PKR_Quit();
  ExpectCleanAudit();
}

// Reads a whole path set the way the binding does, freeing every path and
// releasing the set.
inline std::vector<std::string> ReadPathSet(PathSet set) {
  std::vector<std::string> paths;
  uint32_t count = 0;
  EXPECT_EQ(PKR_PathSetCount(set, &count), Chosen);
  for (uint32_t i = 0; i < count; ++i) {
    char* path = nullptr;
    EXPECT_EQ(PKR_PathSetPathAt(set, i, &path), Chosen);
    if (path != nullptr) {
      paths.push_back(path);
      PKR_FreePath(path);
    }
  }
  PKR_PathSetRelease(set);
  return paths;
}

#endif  // TEST_UNIT_TEST_SUPPORT_H_
