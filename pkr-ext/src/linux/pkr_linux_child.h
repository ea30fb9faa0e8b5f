// Programs that a Linux provider runs as child processes: our GTK chooser,
// zenity and kdialog. Each is started from an argv array, never through a
// shell, with a pipe for its standard output and /dev/null for its standard
// error (a tool's warnings are no business of the host's terminal). Its
// standard input is /dev/null, or a pipe that carries a request and then
// stays open: a program of ours also ends when it reads the end of its
// input.
//
// Each program runs under a keeper of ours (pkr_linux_keeper.h), which tells
// its exit status whatever the host does with SIGCHLD. The keeper is held
// by a pidfd for the wait and the kill, the program by one for the kill;
// where the kernel has no pidfds (before 5.3), by their pids, which stay
// theirs until the run lets go of them.
//
// A child never outlives its run: the run's owner kills what is still
// running and reaps it before it returns, and the kernel kills it when the
// thread that started it ends (PR_SET_PDEATHSIG), so a host that is killed
// takes its dialogs with it.
#ifndef PKR_LINUX_CHILD_H_
#define PKR_LINUX_CHILD_H_

#include <stddef.h>
#include <sys/types.h>

#include "pkr.h"
#include "pkr_linux_internal.h"

struct ChildSpec {
  // The executable: an absolute path, run as it is.
  const char* path;
  // Null-terminated; argv[0] is the name the program sees.
  const char* const* argv;
  // Null-terminated "NAME=VALUE" entries that are added to this process's
  // environment for the child, replacing a variable of the same name; null
  // for the environment as it is.
  const char* const* setEnv;
  // True: standard input is a pipe that first carries `input`
  // (`inputLength` bytes) and is closed only when the child is finished.
  bool inputPipe;
  const char* input;
  size_t inputLength;
};

// How a wait for a child's output ended.
enum ChildWaitEnd {
  kChildHasEnough,  // the caller's test found what it waited for
  // The child closed its output, or it ended and a short grace for the rest
  // of its output has passed (a helper of the program that inherited its
  // output may hold it open for long).
  kChildOutputDone,
  kChildClosed,      // the dialog's closer was closed
  kChildTimedOut,    // the wait's time ran out
  kChildTooMuch,     // the output passed kChildOutputLimit
  kChildWaitFailed,  // polling or reading failed (recorded)
};

// More output than any answer of a dialog holds.
inline constexpr size_t kChildOutputLimit = 64u * 1024 * 1024;

// What Finish gives when the program's status could not be had: someone
// else reaped its keeper, or the keeper ended before it told the status.
// No wait status has this value.
inline constexpr int kChildStatusLost = -1;

// Tells whether `output` holds what the wait is for.
using ChildOutputTest = bool (*)(const LinuxText& output, void* context);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills and reaps a child still running, and closes the pipes.
  ~ChildProcess();

  // Starts the child. 0 on success; otherwise the errno value that says why
  // it could not start (ENOENT: no such file, EACCES: not executable,
  // ENOEXEC: not a program, ENOMEM: out of memory), with nothing left
  // running or open.
  int Start(const ChildSpec& spec);

  // Reads the child's output into output(), and writes what is left of its
  // request, until `enough` (may be null) finds what it needs, the child
  // closes its output, the closer (may be null) is closed, or `timeoutMs`
  // have passed (-1: no limit). A child that has ended ends the wait once
  // what it wrote is read, or a short grace for its output has passed.
  ChildWaitEnd Wait(DialogCloser closer, int timeoutMs, ChildOutputTest enough,
                    void* context);

  // Ends the child and reaps it; its wait status (as waitpid gives it), or
  // kChildStatusLost. A child that has closed its output is given a moment
  // to exit by itself when `kill` is false, so that its exit code is its
  // own; one that is still running after that, or when `kill` is true, is
  // killed.
  int Finish(bool kill);

  const LinuxText& output() const { return output_; }

 private:
  enum class End { kRunning, kEnded, kLost };

  void ClosePipes();
  // Reads what the keeper has sent; a socket that ends before the status
  // leaves the status lost.
  void ReadLink();
  // Waits for the program's end for up to `timeoutMs` (-1: no limit).
  void AwaitEnd(int timeoutMs);
  void KillProgram();
  void KillKeeper();
  // Lets the keeper reap the program, and waits until it has.
  void LetGo();
  void ReapKeeper();

  pid_t keeper_ = -1;
  int keeperFd_ = -1;         // its pidfd; -1 without
  int link_ = -1;             // the socket to the keeper
  int linkData_[2] = {0, 0};  // the program's pid, then its status
  size_t linkLength_ = 0;     // bytes of linkData_ received
  int programFd_ = -1;        // the program's pidfd; -1 without
  End end_ = End::kRunning;
  long long endedAtMs_ = 0;
  int input_ = -1;
  int output_fd_ = -1;
  const char* pending_ = nullptr;  // the part of the request not yet written
  size_t pendingLength_ = 0;
  LinuxText output_{};
};

// The executable file `name` on $PATH, as a PKRi_Malloc block; null when
// there is none (nothing recorded) or when out of memory (recorded).
char* PKRi_FindOnPath(const char* name);

// True when the process has a display a desktop program can open: $DISPLAY
// (X11) or $WAYLAND_DISPLAY is set.
bool PKRi_HasDisplay();

#endif  // PKR_LINUX_CHILD_H_
