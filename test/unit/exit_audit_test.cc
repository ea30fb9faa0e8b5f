// The audit written when the process ends: a process that ends itself while
// it still holds something leaves the audit that says so.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ExitAuditTest, TheAuditIsWrittenWhenTheProcessEnds) {
  // The child is forked, so it writes where this process reads: no other
  // thread runs here between the cases.
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string path = ::testing::TempDir() + "tessaly-exit-audit-" +
                     std::to_string(getpid()) + ".json";
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        sim::Reset();
        sim::WriteAuditAtExit(path);
        CoTaskMemAlloc(8);  // still held at the end
        CoTaskMemFree(reinterpret_cast<void*>(uintptr_t{0x10}));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(path),
            "{\"liveObjects\":0,\"coTaskMemBlocks\":1,\"backendHeapBlocks\":0,"
            "\"bindingHeapBlocks\":0,\"hooks\":0,\"timers\":0,"
            "\"postedMessages\":0,\"activationContexts\":0,"
            "\"activeContexts\":0,\"loadedLibraries\":0,"
            "\"apartments\":[],\"violations\":["
            "\"CoTaskMemFree of 0x10, which is not a live CoTaskMem block\"],"
            "\"clean\":false,\"problems\":\"1 CoTaskMem blocks; CoTaskMemFree "
            "of 0x10, which is not a live CoTaskMem block; \"}\n");
  std::remove(path.c_str());
}

TEST(ExitAuditTest, TextsAreEscaped) {
  sim::Audit audit;
  audit.violations = {"a \"quoted\" \\ name\n"};
  std::string json = sim::AuditJson(audit);
  EXPECT_NE(json.find("[\"a \\\"quoted\\\" \\\\ name\\u000a\"]"),
            std::string::npos)
      << json;
}

}  // namespace
