// Child processes of the Linux providers: started under a keeper from an
// argv array, read through a pipe, killed and reaped by their owner.

#include "pkr_linux_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "pkr_linux_keeper.h"
#include "pkr_linux_messages.h"

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x1000
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace msg = pkr_linux_messages;

namespace {

// How long a child that has closed its output may take to exit by itself.
constexpr int kExitGraceMs = 2000;
// How long the output of a child that has ended is still read: what the
// program wrote is in the pipe by then; this is for a helper of its that
// answers for it, and no helper keeps the call past it.
constexpr int kOutputGraceMs = 250;
// waitid's id type for a pidfd (Linux 5.4), which older headers lack.
constexpr int kPidfdIdType = 3;

// Without stat(), whose symbol is new in the C library from 2.33 on.
bool IsFolder(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The length of the name in a "NAME=VALUE" entry.
size_t NameLength(const char* entry) {
  const char* equals = strchr(entry, '=');
  return equals != nullptr ? static_cast<size_t>(equals - entry)
                           : strlen(entry);
}

bool SameName(const char* a, const char* b) {
  size_t length = NameLength(a);
  return length == NameLength(b) && strncmp(a, b, length) == 0;
}

// The thread's environment (PKR_UseEnvironment) with `setEnv` laid over it:
// a PKRi_Malloc array of pointers into both, or null (recorded).
char** ChildEnvironment(const char* const* setEnv) {
  const char* const* environment = PKRi_Environment();
  size_t inherited = 0;
  while (environment != nullptr && environment[inherited] != nullptr) {
    ++inherited;
  }
  size_t added = 0;
  while (setEnv != nullptr && setEnv[added] != nullptr) ++added;
  char** env =
      static_cast<char**>(PKRi_Malloc((inherited + added + 1) * sizeof(char*)));
  if (env == nullptr) return nullptr;
  size_t count = 0;
  for (size_t i = 0; i < inherited; ++i) {
    bool replaced = false;
    for (size_t k = 0; k < added && !replaced; ++k) {
      replaced = SameName(environment[i], setEnv[k]);
    }
    if (!replaced) env[count++] = const_cast<char*>(environment[i]);
  }
  for (size_t k = 0; k < added; ++k)
    env[count++] = const_cast<char*>(setEnv[k]);
  env[count] = nullptr;
  return env;
}

// Writes to the child's input without the SIGPIPE that a child gone before
// it read everything would raise (the host may not ignore it): the signal is
// blocked on this thread around the write, and one that the write raised is
// taken back before it is unblocked.
ssize_t WriteWithoutSigpipe(int fd, const char* bytes, size_t length) {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  ssize_t written = write(fd, bytes, length);
  int error = errno;
  if (written < 0 && error == EPIPE && !wasPending) {
    timespec none = {0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

// Raw calls, so that the module asks the C library for nothing newer than
// it does (see pkr_linux_glibc.h).
long WaitFor(int idType, int id, siginfo_t* info, int options) {
  memset(info, 0, sizeof *info);
  return syscall(SYS_waitid, idType, id, info, options, nullptr);
}

// Cleared once the kernel has said it has no such call (before 5.3; or a
// tool like valgrind that does not know it), so that it is not asked again.
std::atomic<bool> g_hasPidfdOpen{true};
std::atomic<bool> g_hasPidfdSignal{true};

int OpenPidfd(pid_t pid) {
  if (!g_hasPidfdOpen.load(std::memory_order_relaxed)) return -1;
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0 && errno == ENOSYS) g_hasPidfdOpen.store(false);
  return fd >= 0 ? static_cast<int>(fd) : -1;
}

// SIGKILL through `pidfd`; false where the kernel has no such call.
bool KillThrough(int pidfd) {
  if (pidfd < 0 || !g_hasPidfdSignal.load(std::memory_order_relaxed)) {
    return false;
  }
  if (syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 ||
      errno != ENOSYS) {
    return true;
  }
  g_hasPidfdSignal.store(false);
  return false;
}

// Starts the keeper without an exit signal, which the kernel never reaps by
// itself; its pidfd in *pidfd, or -1 where the kernel has none (before 5.2
// the flag is ignored; its bit was a flag of old that is taken no longer).
// The arguments after the flags are the same on x86-64 and arm64: no stack
// of its own (a fork's copy), then where the pidfd goes.
pid_t CloneKeeper(int* pidfd) {
  *pidfd = -1;
  long pid = syscall(SYS_clone, CLONE_PIDFD, 0, pidfd, 0, 0);
  if (pid < 0 && errno == EINVAL) {
    *pidfd = -1;
    pid = syscall(SYS_clone, 0, 0, 0, 0, 0);
  }
  return static_cast<pid_t>(pid);
}

// A pidfd that waitid cannot take (Linux 5.2 and 5.3 have pidfds, not
// P_PIDFD) is closed: the keeper is waited for by its pid then.
void KeepIfWaitable(int* pidfd) {
  if (*pidfd < 0) return;
  siginfo_t info;
  if (WaitFor(kPidfdIdType, *pidfd, &info, WEXITED | WNOHANG | __WALL) != 0 &&
      errno == EINVAL) {
    CloseFd(pidfd);
  }
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (keeper_ > 0) Finish(true);
  ClosePipes();
  PKRi_TextFree(&output_);
}

void ChildProcess::ClosePipes() {
  CloseFd(&input_);
  CloseFd(&output_fd_);
}

int ChildProcess::Start(const ChildSpec& spec) {
  // Everything the child needs is made before the fork: after it, the child
  // of a threaded process may only make calls that are safe in a signal
  // handler.
  char** env = ChildEnvironment(spec.setEnv);
  if (env == nullptr) return ENOMEM;
  int outputPipe[2] = {-1, -1};
  int inputPipe[2] = {-1, -1};
  int execPipe[2] = {-1, -1};  // carries exec's errno; closed by exec
  int link[2] = {-1, -1};
  int error = 0;
  if (pipe2(outputPipe, O_CLOEXEC) != 0 ||
      (spec.inputPipe && pipe2(inputPipe, O_CLOEXEC) != 0) ||
      pipe2(execPipe, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) {
    error = errno;
  }
  int nullFd = -1;
  if (error == 0) {
    nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0) error = errno;
  }
  if (error == 0) {
    KeeperSetup setup{spec.path,
                      spec.argv,
                      env,
                      getpid(),
                      spec.inputPipe ? inputPipe[0] : nullFd,
                      outputPipe[1],
                      nullFd,
                      execPipe[1],
                      link[1]};
    // Every signal is held across the fork: until the keeper has put every
    // handler back, a signal would run one of the host's (node's, which
    // writes to its event loop's pipe) in the child.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    keeper_ = CloneKeeper(&keeperFd_);
    if (keeper_ == 0) PKRi_RunKeeper(setup);
    if (keeper_ < 0) error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  PKRi_Free(env);
  CloseFd(&nullFd);
  CloseFd(&outputPipe[1]);
  CloseFd(&inputPipe[0]);
  CloseFd(&execPipe[1]);
  CloseFd(&link[1]);
  input_ = inputPipe[1];
  output_fd_ = outputPipe[0];
  link_ = link[0];
  if (error == 0) {
    // Nothing to read: exec succeeded. Otherwise its errno.
    int execError = 0;
    ssize_t got;
    while ((got = read(execPipe[0], &execError, sizeof execError)) < 0 &&
           errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof execError)) error = execError;
  }
  CloseFd(&execPipe[0]);
  if (error == 0 && (!SetNonBlocking(output_fd_) || !SetNonBlocking(link_) ||
                     (input_ >= 0 && !SetNonBlocking(input_)))) {
    error = errno != 0 ? errno : EIO;
  }
  if (error == 0) {
    // The keeper sent the program's pid before the exec pipe closed.
    ReadLink();
    if (linkLength_ < sizeof linkData_[0] || linkData_[0] <= 0) error = EIO;
  }
  if (error == 0) {
    KeepIfWaitable(&keeperFd_);
    // The program's pid is its own until the keeper reaps it, which it
    // does only once this run lets go.
    programFd_ = OpenPidfd(linkData_[0]);
  }
  if (error != 0) {
    if (keeper_ > 0) Finish(true);
    keeper_ = -1;
    ClosePipes();
    return error;
  }
  pending_ = spec.input;
  pendingLength_ = spec.inputPipe ? spec.inputLength : 0;
  return 0;
}

void ChildProcess::ReadLink() {
  char* bytes = reinterpret_cast<char*>(linkData_);
  while (end_ == End::kRunning && link_ >= 0) {
    ssize_t got =
        read(link_, bytes + linkLength_, sizeof linkData_ - linkLength_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    if (got > 0) {
      linkLength_ += static_cast<size_t>(got);
      if (linkLength_ < sizeof linkData_) continue;
      end_ = End::kEnded;
    } else {
      // The keeper is gone without the status (or reading failed).
      end_ = End::kLost;
    }
    endedAtMs_ = PKRi_MonotonicMs();
  }
}

ChildWaitEnd ChildProcess::Wait(DialogCloser closer, int timeoutMs,
                                ChildOutputTest enough, void* context) {
  long long deadline = timeoutMs >= 0 ? PKRi_MonotonicMs() + timeoutMs : -1;
  for (;;) {
    if (enough != nullptr && enough(output_, context)) return kChildHasEnough;
    if (closer != nullptr && PKRi_CloserIsClosed(closer)) return kChildClosed;
    if (output_fd_ < 0) return kChildOutputDone;
    long long now = PKRi_MonotonicMs();
    long long until = deadline;
    if (end_ != End::kRunning) {
      long long graceEnd = endedAtMs_ + kOutputGraceMs;
      if (now >= graceEnd) return kChildOutputDone;
      if (until < 0 || graceEnd < until) until = graceEnd;
    }
    int waitMs = -1;
    if (until >= 0) {
      if (until <= now) return kChildTimedOut;
      waitMs = static_cast<int>(until - now);
    }
    pollfd fds[4] = {{output_fd_, POLLIN, 0},
                     {-1, POLLOUT, 0},
                     {-1, POLLIN, 0},
                     {-1, POLLIN, 0}};
    if (pendingLength_ > 0) fds[1].fd = input_;
    if (closer != nullptr) fds[2].fd = PKRi_CloserFd(closer);
    if (end_ == End::kRunning) fds[3].fd = link_;
    if (poll(fds, 4, waitMs) < 0) {
      if (errno == EINTR) continue;
      PKRi_SetError(msg::kChildWaitFailed);
      return kChildWaitFailed;
    }
    if (fds[3].revents != 0) ReadLink();
    if (fds[1].revents != 0) {
      ssize_t written = WriteWithoutSigpipe(input_, pending_, pendingLength_);
      if (written > 0) {
        pending_ += written;
        pendingLength_ -= static_cast<size_t>(written);
      } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        // The child stopped reading (it ended, or closed its input): what it
        // wrote, or its end, tells the rest.
        pendingLength_ = 0;
      }
    }
    if (fds[0].revents == 0) continue;
    char chunk[65536];
    ssize_t got = read(output_fd_, chunk, sizeof chunk);
    if (got > 0) {
      if (output_.length + static_cast<size_t>(got) > kChildOutputLimit) {
        return kChildTooMuch;
      }
      if (!PKRi_TextAppend(&output_, chunk, static_cast<size_t>(got))) {
        return kChildWaitFailed;
      }
    } else if (got == 0) {
      CloseFd(&output_fd_);
    } else if (errno != EAGAIN && errno != EINTR) {
      PKRi_SetError(msg::kChildWaitFailed);
      return kChildWaitFailed;
    }
  }
}

void ChildProcess::AwaitEnd(int timeoutMs) {
  long long deadline = timeoutMs >= 0 ? PKRi_MonotonicMs() + timeoutMs : -1;
  ReadLink();
  while (end_ == End::kRunning) {
    int waitMs = -1;
    if (deadline >= 0) {
      long long left = deadline - PKRi_MonotonicMs();
      if (left <= 0) return;
      waitMs = static_cast<int>(left);
    }
    pollfd fd = {link_, POLLIN, 0};
    if (poll(&fd, 1, waitMs) < 0 && errno != EINTR) {
      end_ = End::kLost;
      return;
    }
    ReadLink();
  }
}

void ChildProcess::KillProgram() {
  if (end_ != End::kRunning) return;
  if (linkLength_ < sizeof linkData_[0]) {
    // No program yet: the keeper goes, and the program with it.
    KillKeeper();
  } else if (!KillThrough(programFd_) && linkData_[0] > 0) {
    // By pid it is still its own: the keeper has not reaped it, and the
    // keeper is alive (its socket has not ended).
    ::kill(linkData_[0], SIGKILL);
  }
}

void ChildProcess::KillKeeper() {
  if (KillThrough(keeperFd_)) return;
  // By pid only while it is there unreaped: a pid that waitid no longer
  // knows (ECHILD) may name another process by now.
  siginfo_t info;
  if (WaitFor(P_PID, keeper_, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) ==
          0 &&
      info.si_pid == 0) {
    ::kill(keeper_, SIGKILL);
  }
}

void ChildProcess::LetGo() {
  if (end_ != End::kEnded || shutdown(link_, SHUT_WR) != 0) return;
  // Its byte, or the end of its socket: the program is reaped.
  for (;;) {
    char byte;
    ssize_t got = read(link_, &byte, 1);
    if (got >= 0 || (errno != EAGAIN && errno != EINTR)) return;
    pollfd fd = {link_, POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return;
  }
}

void ChildProcess::ReapKeeper() {
  siginfo_t info;
  int idType = keeperFd_ >= 0 ? kPidfdIdType : P_PID;
  int id = keeperFd_ >= 0 ? keeperFd_ : keeper_;
  // ECHILD: someone else reaped it; it is gone all the same, and nothing is
  // signalled after that.
  while (WaitFor(idType, id, &info, WEXITED | __WALL) != 0 && errno == EINTR) {
  }
}

int ChildProcess::Finish(bool kill) {
  if (keeper_ <= 0) return 0;
  if (!kill && output_fd_ < 0) AwaitEnd(kExitGraceMs);
  if (end_ == End::kRunning) {
    KillProgram();
    AwaitEnd(-1);
  }
  // The keeper reaps the program, then is ended and reaped.
  LetGo();
  KillKeeper();
  CloseFd(&link_);
  ReapKeeper();
  keeper_ = -1;
  CloseFd(&keeperFd_);
  CloseFd(&programFd_);
  ClosePipes();
  return end_ == End::kEnded ? linkData_[1] : kChildStatusLost;
}

char* PKRi_FindOnPath(const char* name) {
  const char* path = PKRi_GetEnv("PATH");
  if (path == nullptr) path = "/usr/bin:/bin";
  const char* entry = path;
  for (;;) {
    const char* colon = strchr(entry, ':');
    size_t length =
        colon != nullptr ? static_cast<size_t>(colon - entry) : strlen(entry);
    // Only absolute entries: an empty or relative one would run whatever
    // the current directory holds under that name.
    if (length > 0 && entry[0] == '/') {
      LinuxText candidate{};
      bool ok = PKRi_TextAppend(&candidate, entry, length) &&
                PKRi_TextAppendChar(&candidate, '/') &&
                PKRi_TextAppendString(&candidate, name);
      if (!ok) {
        PKRi_TextFree(&candidate);
        return nullptr;
      }
      if (access(candidate.data, X_OK) == 0 && !IsFolder(candidate.data)) {
        return PKRi_TextRelease(&candidate);
      }
      PKRi_TextFree(&candidate);
    }
    if (colon == nullptr) return nullptr;
    entry = colon + 1;
  }
}

bool PKRi_HasDisplay() {
  const char* x11 = PKRi_GetEnv("DISPLAY");
  const char* wayland = PKRi_GetEnv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') ||
         (wayland != nullptr && wayland[0] != '\0');
}
