// Child processes of the Linux providers: what they are given, what comes
// back, and that none is left running or unreaped, whichever way a run ends.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "pkr.h"
#include "pkr_linux_child.h"

namespace {

std::string Output(const ChildProcess& child) {
  const LinuxText& text = child.output();
  return text.data != nullptr ? std::string(text.data, text.length) : "";
}

// The child's pid as it reports it: the first line of its output.
pid_t ReportedPid(const ChildProcess& child) {
  return static_cast<pid_t>(atol(Output(child).c_str()));
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// True once `pid` has ended, reaped or not (one whose parent died is reaped
// by another process, in its own time); the limit only guards against a
// hang.
bool Ends(pid_t pid) {
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    pollfd ended = {static_cast<int>(fd), POLLIN, 0};
    bool done = poll(&ended, 1, 120000) == 1;
    close(static_cast<int>(fd));
    return done;
  }
  if (errno != ENOSYS) return errno == ESRCH;
  // Without pidfds (valgrind knows none), its state is looked at instead.
  std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 6000; ++i) {
    FILE* file = fopen(stat.c_str(), "r");
    if (file == nullptr) return true;
    char state = 0;
    int read = fscanf(file, "%*d (%*[^)]) %c", &state);
    fclose(file);
    if (read == 1 && (state == 'Z' || state == 'X')) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Whether the kernel (or valgrind) knows pidfd_open.
bool HasPidfdOpen() {
  long fd = syscall(SYS_pidfd_open, getpid(), 0);
  if (fd < 0) return false;
  close(static_cast<int>(fd));
  return true;
}

bool HasNewline(const LinuxText& output, void*) {
  return output.data != nullptr && memchr(output.data, '\n', output.length);
}

int RunToEnd(ChildProcess* child) {
  EXPECT_EQ(child->Wait(nullptr, -1, nullptr, nullptr), kChildOutputDone);
  return child->Finish(false);
}

TEST(Child, RunsAnArgvWithoutAShellAndGivesItsOutputAndExitCode) {
  // Each argument arrives as it is: nothing is split, expanded or quoted.
  const char* argv[] = {"sh",      "-c",   "printf '%s|' \"$@\"; exit 3",
                        "sh",      "a b",  "$HOME",
                        "'\"*\"'", nullptr};
  ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
  ChildProcess child;
  ASSERT_EQ(child.Start(spec), 0);
  int status = RunToEnd(&child);
  EXPECT_EQ(Output(child), "a b|$HOME|'\"*\"'|");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(Child, GetsTheThreadsEnvironmentWithTheGivenEntriesLaidOver) {
  // The process's own environment is never the child's.
  setenv("TESSALY_CHILD_PROCESS_ONLY", "leaked", 1);
  const char* environment[] = {"TESSALY_CHILD_KEPT=kept",
                               "TESSALY_CHILD_REPLACED=old", nullptr};
  PKR_UseEnvironment(environment);
  const char* argv[] = {"sh", "-c",
                        "echo \"$TESSALY_CHILD_KEPT $TESSALY_CHILD_REPLACED "
                        "$TESSALY_CHILD_ADDED|$TESSALY_CHILD_PROCESS_ONLY\"",
                        nullptr};
  const char* setEnv[] = {"TESSALY_CHILD_REPLACED=new",
                          "TESSALY_CHILD_ADDED=added", nullptr};
  ChildSpec spec{"/bin/sh", argv, setEnv, false, nullptr, 0};
  ChildProcess child;
  ASSERT_EQ(child.Start(spec), 0);
  RunToEnd(&child);
  EXPECT_EQ(Output(child), "kept new added|\n");
  PKR_UseEnvironment(nullptr);
  unsetenv("TESSALY_CHILD_PROCESS_ONLY");
}

TEST(Child, StartsWithNoSignalIgnoredOrBlockedAndStandardErrorDiscarded) {
  // The host ignores SIGPIPE (node does) and blocks another signal on this
  // thread; the child must see neither.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous;
  sigaction(SIGPIPE, &ignore, &previous);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  const char* argv[] = {
      "sh", "-c",
      "grep -E '^Sig(Blk|Ign)' /proc/self/status | tr '\\n' ' '; echo x >&2",
      nullptr};
  ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
  ChildProcess child;
  ASSERT_EQ(child.Start(spec), 0);
  RunToEnd(&child);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(Output(child),
            "SigBlk:\t0000000000000000 SigIgn:\t0000000000000000 ");
}

TEST(Child, WritesItsRequestAndKeepsItsInputOpenUntilFinished) {
  // More than a pipe holds, so that writing must wait for the child.
  std::string request(1 << 20, 'r');
  request += '\n';
  const char* argv[] = {"sh", "-c",
                        "head -c 1048577 >/dev/null; echo $$; cat; echo ended",
                        nullptr};
  ChildSpec spec{"/bin/sh", argv,           nullptr,
                 true,      request.data(), request.size()};
  ChildProcess child;
  ASSERT_EQ(child.Start(spec), 0);
  ASSERT_EQ(child.Wait(nullptr, -1, HasNewline, nullptr), kChildHasEnough);
  pid_t pid = ReportedPid(child);
  // Its input stays open: it is still reading.
  EXPECT_FALSE(Gone(pid));
  int status = child.Finish(true);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Gone(pid));
}

TEST(Child, AClosedCloserOrATimeOutEndsTheWaitAndFinishKillsAndReaps) {
  for (bool byCloser : {true, false}) {
    DialogCloser closer = nullptr;
    ASSERT_EQ(PKR_NewCloser(&closer), Chosen);
    const char* argv[] = {"sh", "-c", "echo $$; exec sleep 600", nullptr};
    ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
    ChildProcess child;
    ASSERT_EQ(child.Start(spec), 0);
    ASSERT_EQ(child.Wait(closer, -1, HasNewline, nullptr), kChildHasEnough);
    if (byCloser) {
      std::thread([closer] { PKR_CloseDialog(closer); }).join();
      EXPECT_EQ(child.Wait(closer, -1, nullptr, nullptr), kChildClosed);
    } else {
      EXPECT_EQ(child.Wait(closer, 50, nullptr, nullptr), kChildTimedOut);
    }
    pid_t pid = ReportedPid(child);
    child.Finish(false);  // still running: killed all the same
    EXPECT_TRUE(Gone(pid)) << byCloser;
    PKR_FreeCloser(closer);
  }
}

TEST(Child, ADestroyedRunLeavesNothingRunning) {
  pid_t pid;
  {
    const char* argv[] = {"sh", "-c", "echo $$; exec sleep 600", nullptr};
    ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
    ChildProcess child;
    ASSERT_EQ(child.Start(spec), 0);
    ASSERT_EQ(child.Wait(nullptr, -1, HasNewline, nullptr), kChildHasEnough);
    pid = ReportedPid(child);
  }
  EXPECT_TRUE(Gone(pid));
}

TEST(Child, DiesWithTheThreadThatStartedIt) {
  // The kernel kills the child once its starter is gone; a killed host
  // takes its dialogs with it the same way.
  ChildProcess child;
  std::thread([&child] {
    const char* argv[] = {"sh", "-c", "echo $$; exec sleep 600", nullptr};
    ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
    ASSERT_EQ(child.Start(spec), 0);
    ASSERT_EQ(child.Wait(nullptr, -1, HasNewline, nullptr), kChildHasEnough);
  }).join();
  // Its output ends when it does; the limit only guards against a hang.
  EXPECT_EQ(child.Wait(nullptr, 120000, nullptr, nullptr), kChildOutputDone);
  pid_t pid = ReportedPid(child);
  // Its keeper went first: nobody could tell its status.
  EXPECT_EQ(child.Finish(false), kChildStatusLost);
  EXPECT_TRUE(Ends(pid));
}

// Sets how this process takes SIGCHLD for the life of a case.
class SigchldSetting {
 public:
  SigchldSetting(void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigaction(SIGCHLD, &action, &previous_);
  }
  ~SigchldSetting() { sigaction(SIGCHLD, &previous_, nullptr); }

 private:
  struct sigaction previous_;
};

TEST(Child, GivesItsStatusWhateverTheHostDoesWithSigchld) {
  // Ignored, or SA_NOCLDWAIT, the kernel reaps a host's children itself.
  struct Setting {
    const char* what;
    void (*handler)(int);
    int flags;
  } settings[] = {{"ignored", SIG_IGN, 0},
                  {"no zombies", SIG_DFL, SA_NOCLDWAIT},
                  {"default", SIG_DFL, 0}};
  struct Program {
    const char* script;
    bool exited;
    int value;  // the exit code or the signal
  } programs[] = {{"exit 70", true, 70},
                  {"echo answer; kill -SEGV $$", false, SIGSEGV}};
  for (const Setting& setting : settings) {
    SigchldSetting host(setting.handler, setting.flags);
    for (const Program& program : programs) {
      const char* argv[] = {"sh", "-c", program.script, nullptr};
      ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
      ChildProcess child;
      ASSERT_EQ(child.Start(spec), 0);
      int status = RunToEnd(&child);
      ASSERT_NE(status, kChildStatusLost) << setting.what;
      if (program.exited) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == program.value)
            << setting.what << ": " << program.script << ": " << status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == program.value)
            << setting.what << ": " << program.script << ": " << status;
      }
    }
  }
}

TEST(Child, EndsItsWaitWhenItEndsThoughAHelperHoldsItsOutput) {
  // The helper inherits the output and outlives the program; the wait ends
  // with the program, and what it wrote is read. The limit only guards
  // against a hang; the verdict is that the helper still runs.
  const char* argv[] = {"sh", "-c", "sleep 600 & echo $!; echo done; exit 0",
                        nullptr};
  ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
  ChildProcess child;
  ASSERT_EQ(child.Start(spec), 0);
  EXPECT_EQ(child.Wait(nullptr, 120000, nullptr, nullptr), kChildOutputDone);
  pid_t helper = ReportedPid(child);
  ASSERT_GT(helper, 0);
  EXPECT_FALSE(Gone(helper));
  int status = child.Finish(false);
  kill(helper, SIGKILL);
  EXPECT_EQ(Output(child), std::to_string(helper) + "\ndone\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The pidfds this process holds.
int PidfdCount() {
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    char link[64], target[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    if (strcmp(target, "anon_inode:[pidfd]") == 0) ++count;
  }
  return count;
}

TEST(Child, IsHeldByPidfdsAndLetsGoOfThemWhenFinished) {
  int before = PidfdCount();
  const char* argv[] = {"sh", "-c", "echo $$; exec sleep 600", nullptr};
  ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
  ChildProcess child;
  ASSERT_EQ(child.Start(spec), 0);
  ASSERT_EQ(child.Wait(nullptr, -1, HasNewline, nullptr), kChildHasEnough);
  // Its keeper's and its own (where pidfds can be opened for any process).
  EXPECT_EQ(PidfdCount(), before + (HasPidfdOpen() ? 2 : 1));
  pid_t pid = ReportedPid(child);
  int status = child.Finish(true);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_TRUE(Gone(pid));
  EXPECT_EQ(PidfdCount(), before);
}

TEST(Child, AStatusThatCannotBeHadIsLostNeverAnExitCode) {
  // Its keeper is killed, and reaped by someone else (a host's own reaper
  // of every child): the run ends, kills nothing more and says so.
  for (bool reapedElsewhere : {false, true}) {
    const char* argv[] = {"sh", "-c", "echo $PPID $$; exec sleep 600", nullptr};
    ChildSpec spec{"/bin/sh", argv, nullptr, false, nullptr, 0};
    ChildProcess child;
    ASSERT_EQ(child.Start(spec), 0);
    ASSERT_EQ(child.Wait(nullptr, -1, HasNewline, nullptr), kChildHasEnough);
    pid_t keeper = ReportedPid(child);
    ASSERT_EQ(kill(keeper, SIGKILL), 0);
    if (reapedElsewhere) {
      ASSERT_EQ(waitpid(keeper, nullptr, __WALL), keeper);
    }
    // The program dies with its keeper: its output ends.
    EXPECT_EQ(child.Wait(nullptr, 120000, nullptr, nullptr), kChildOutputDone);
    EXPECT_EQ(child.Finish(false), kChildStatusLost) << reapedElsewhere;
    pid_t program =
        static_cast<pid_t>(atol(strchr(Output(child).c_str(), ' ') + 1));
    EXPECT_TRUE(Ends(program));
  }
}

// Set by the handler below when it runs in another process than the test:
// a child that ran its parent's handler before exec. The flag lives in a
// pipe, so that a child's write reaches the test.
int g_strayHandlerPipe[2] = {-1, -1};
pid_t g_testPid = 0;

void RecordStrayHandler(int) {
  if (getpid() != g_testPid) {
    char mark = 'x';
    (void)!write(g_strayHandlerPipe[1], &mark, 1);
  }
}

TEST(Child, RunsNoHandlerOfTheHostBeforeItsProgram) {
  // The host's handlers (node's, say, which write to its event loop's
  // pipe) must never run in a child: a signal that comes between the fork
  // and the exec is held until the child has put every handler back.
  // Signals are sent to this process's own group meanwhile, so that they
  // reach every child in that moment too.
  ASSERT_EQ(pipe2(g_strayHandlerPipe, O_CLOEXEC | O_NONBLOCK), 0);
  g_testPid = getpid();
  pid_t oldGroup = getpgrp();
  ASSERT_EQ(setpgid(0, 0), 0);
  struct sigaction record = {};
  record.sa_handler = RecordStrayHandler;
  record.sa_flags = SA_RESTART;
  struct sigaction previous;
  sigaction(SIGUSR1, &record, &previous);
  std::atomic<bool> starting{true};
  std::thread sender([&starting] {
    // Paced, so that a slow run (under valgrind) is not all signals.
    const timespec pause = {0, 20000};
    while (starting.load()) {
      kill(0, SIGUSR1);
      nanosleep(&pause, nullptr);
    }
  });
  for (int i = 0; i < 300; ++i) {
    const char* argv[] = {"true", nullptr};
    ChildSpec spec{"/bin/true", argv, nullptr, false, nullptr, 0};
    ChildProcess child;
    ASSERT_EQ(child.Start(spec), 0);
    child.Wait(nullptr, -1, nullptr, nullptr);
    child.Finish(false);
  }
  starting.store(false);
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);
  setpgid(0, oldGroup);
  char mark;
  EXPECT_EQ(read(g_strayHandlerPipe[0], &mark, 1), -1)
      << "a child ran the host's signal handler";
  close(g_strayHandlerPipe[0]);
  close(g_strayHandlerPipe[1]);
}

TEST(Child, SaysWhyAProgramCouldNotStart) {
  char folder[] = "/tmp/tessaly-child-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string text = std::string(folder) + "/text";
  FILE* file = fopen(text.c_str(), "w");
  fputs("not a program", file);
  fclose(file);
  chmod(text.c_str(), 0755);
  struct Case {
    std::string path;
    int error;
  } cases[] = {{std::string(folder) + "/missing", ENOENT},
               {folder, EACCES},
               {text, ENOEXEC}};
  for (const Case& c : cases) {
    const char* argv[] = {"x", nullptr};
    ChildSpec spec{c.path.c_str(), argv, nullptr, true, "x", 1};
    ChildProcess child;
    EXPECT_EQ(child.Start(spec), c.error) << c.path;
  }
  unlink(text.c_str());
  rmdir(folder);
}

TEST(Child, FindsProgramsOnAbsolutePathEntriesOnly) {
  const char* environment[] = {"PATH=:.:relative:/nonexistent:/bin", nullptr};
  PKR_UseEnvironment(environment);
  char* found = PKRi_FindOnPath("sh");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "/bin/sh");
  PKRi_Free(found);
  // A folder of that name is no program.
  EXPECT_EQ(PKRi_FindOnPath("."), nullptr);
  EXPECT_EQ(PKRi_FindOnPath("tessaly-no-such-program"), nullptr);
  PKR_UseEnvironment(nullptr);
}

}  // namespace
