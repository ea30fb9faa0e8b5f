// The keeper's side of a dialog program's run (see pkr_linux_keeper.h).
// Everything here runs in the child of a fork of a threaded process: only
// calls that are safe in a signal handler, no memory allocated, no lock.

#include "pkr_linux_keeper.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SYS_close_range
#define SYS_close_range 436
#endif

namespace {

// Where the keeper puts its descriptors: the program's three, then the
// exec pipe and the socket.
constexpr int kExecFd = 3;
constexpr int kLinkFd = 4;
constexpr int kFirstOther = 5;

void WriteAll(int fd, const void* bytes, size_t length) {
  const char* at = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t written = send(fd, at, length, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    at += written;
    length -= static_cast<size_t>(written);
  }
}

// Waits, with nothing open, to be killed by the module (or with the thread
// that started it): no exit of its own, so that nothing of this copy of the
// host runs at an exit, where a tool that follows forks (valgrind) would
// check its heap for leaks. Every signal is blocked: only SIGKILL ends it.
[[noreturn]] void WaitToBeKilled() {
  if (syscall(SYS_close_range, 0, ~0U, 0) != 0) {
    for (int fd = 0; fd < kFirstOther; ++fd) close(fd);
  }
  for (;;) pause();
}

[[noreturn]] void ReportAndEnd(int execFd, int error) {
  (void)!write(execFd, &error, sizeof error);
  WaitToBeKilled();
}

// Puts `sources` (input, output, error, exec, link) at 0 to 4: each is
// copied above them first, so that none is overwritten before it is moved.
bool MoveDescriptors(const int (&sources)[kFirstOther]) {
  int copies[kFirstOther];
  for (int i = 0; i < kFirstOther; ++i) {
    copies[i] = fcntl(sources[i], F_DUPFD, kFirstOther);
    if (copies[i] < 0) return false;
  }
  for (int i = 0; i < kFirstOther; ++i) {
    if (dup2(copies[i], i) != i) return false;
  }
  // The program keeps 0 to 2; the exec pipe closes when it execs, and the
  // socket is the keeper's alone.
  return fcntl(kExecFd, F_SETFD, FD_CLOEXEC) == 0 &&
         fcntl(kLinkFd, F_SETFD, FD_CLOEXEC) == 0;
}

// Closes every descriptor above the keeper's own: a fork has them all,
// close-on-exec or not, and the keeper lives as long as the program, so
// that another dialog's pipe held here would not see its end.
void CloseOthers() {
  if (syscall(SYS_close_range, kFirstOther, ~0U, 0) == 0) return;
  // Before Linux 5.9: the folder of this process's descriptors, read with
  // the raw call (readdir allocates). Closing while reading may skip
  // entries: read again until a pass closes nothing.
  int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY);
  if (folder < 0) return;
  bool closed = true;
  while (closed) {
    closed = false;
    lseek(folder, 0, SEEK_SET);
    alignas(8) char buffer[4096];
    long got;
    while ((got = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < got;) {
        auto* entry = reinterpret_cast<struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        int fd = 0;
        const char* digit = entry->d_name;
        if (*digit == '.') continue;
        while (*digit >= '0' && *digit <= '9') fd = fd * 10 + (*digit++ - '0');
        if (fd >= kFirstOther && fd != folder) {
          close(fd);
          closed = true;
        }
      }
    }
  }
  close(folder);
}

// The program's side: it dies with the keeper, and starts with no signal
// blocked (the keeper has put every handler back).
[[noreturn]] void RunProgram(const KeeperSetup& setup, pid_t keeper) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != keeper) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(setup.path, const_cast<char* const*>(setup.argv), setup.env);
  int error = errno;
  (void)!write(kExecFd, &error, sizeof error);
  _exit(127);
}

}  // namespace

int PKRi_WaitStatusOf(int code, int status) {
  switch (code) {
    case CLD_EXITED:
      return (status & 0xff) << 8;
    case CLD_DUMPED:
      return (status & 0x7f) | 0x80;
    default:  // CLD_KILLED
      return status & 0x7f;
  }
}

void PKRi_RunKeeper(const KeeperSetup& setup) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent died before the line above: nobody waits for the keeper.
  if (getppid() != setup.parent) _exit(127);
  // Every handler back to its default, SIGCHLD's above all: ignored, the
  // kernel would reap the program itself. Signals stay blocked here; the
  // program unblocks them.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
  }
  const int sources[kFirstOther] = {setup.input, setup.output, setup.error,
                                    setup.exec, setup.link};
  if (!MoveDescriptors(sources)) ReportAndEnd(setup.exec, errno);
  CloseOthers();
  pid_t keeper = getpid();
  // A plain fork, without the host's fork handlers (not safe here).
  long program = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (program == 0) RunProgram(setup, keeper);
  if (program < 0) ReportAndEnd(kExecFd, errno);
  int pid = static_cast<int>(program);
  WriteAll(kLinkFd, &pid, sizeof pid);
  // The program's output and input end with the program alone.
  for (int fd = 0; fd <= kExecFd; ++fd) close(fd);
  siginfo_t info;
  memset(&info, 0, sizeof info);
  // WNOWAIT: the program stays unreaped, its pid its own, until the module
  // lets go.
  long waited;
  while ((waited = syscall(SYS_waitid, P_PID, program, &info, WEXITED | WNOWAIT,
                           nullptr)) < 0 &&
         errno == EINTR) {
  }
  // No status to tell: the module sees the socket end without one.
  if (waited != 0) WaitToBeKilled();
  int status = PKRi_WaitStatusOf(info.si_code, info.si_status);
  WriteAll(kLinkFd, &status, sizeof status);
  // Until the module lets go (the end of what it sends), then the program
  // is reaped, and a byte says so.
  char byte = 0;
  ssize_t got;
  while ((got = read(kLinkFd, &byte, 1)) > 0 || (got < 0 && errno == EINTR)) {
  }
  while (waitpid(static_cast<pid_t>(program), nullptr, 0) < 0 &&
         errno == EINTR) {
  }
  WriteAll(kLinkFd, &byte, 1);
  WaitToBeKilled();
}
