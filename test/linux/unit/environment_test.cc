// The environment a thread's dialogs see: the copy named on that thread, and
// never the process's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "pkr.h"
#include "pkr_linux_internal.h"

namespace {

// Names environments on a thread with PKR_UseEnvironment and reads them back through PKRi_GetEnv,
// which matches a whole name and takes the first entry that has it. Both tests end by naming null,
// since an environment stays with its thread until another is named.
TEST(Environment, LooksUpWholeNamesInTheThreadsCopyOnly) {
  setenv("TESSALY_ENV_PROCESS_ONLY", "process", 1);
  // PATHS and PAT stand first, so a lookup that compared only part of a name would give /wrong.
  const char* environment[] = {"PATHS=/wrong", "PAT=/wrong", "PATH=/right",
                               "EMPTY=",       "EQUALS=a=b", "PATH=/later",
                               nullptr};
  PKR_UseEnvironment(environment);
  struct Case {
    const char* name;
    const char* value;  // null: not set
  };
  const Case cases[] = {{"PATH", "/right"},
                        {"EMPTY", ""},
                        {"EQUALS", "a=b"},
                        {"PA", nullptr},
                        {"TESSALY_ENV_PROCESS_ONLY", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    const char* value = PKRi_GetEnv(c.name);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr) << c.name;
    } else {
      EXPECT_STREQ(value, c.value) << c.name;
    }
  }
  // The same pointer comes back, so the array has to outlive its use.
  EXPECT_EQ(PKRi_Environment(), environment);
  PKR_UseEnvironment(nullptr);
  EXPECT_EQ(PKRi_GetEnv("PATH"), nullptr);
  EXPECT_EQ(PKRi_Environment(), nullptr);
  unsetenv("TESSALY_ENV_PROCESS_ONLY");
}

TEST(Environment, IsEmptyOnEveryThreadUntilNamedThere) {
  const char* environment[] = {"PATH=/main", nullptr};
  PKR_UseEnvironment(environment);
  // Not null at the start, so a null afterwards proves that the other thread wrote it.
  const char* seen = "unset";
  std::thread other([&seen] { seen = PKRi_GetEnv("PATH"); });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_STREQ(PKRi_GetEnv("PATH"), "/main");
  PKR_UseEnvironment(nullptr);
}

}  // namespace
