// Child processes of the Linux providers: started with fork and exec from an
// argv array, read through a pipe, killed and reaped by their owner.

#include "pkr_linux_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "pkr_linux_messages.h"

namespace msg = pkr_linux_messages;

namespace {

// How long a child that has closed its output may take to exit by itself.
constexpr int kExitGraceMs = 2000;

void SleepMs(long ms) {
  timespec interval = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&interval, &interval) != 0 && errno == EINTR) {
  }
}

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

// Makes `fd` the child's descriptor `target`, open across exec.
bool MoveTo(int fd, int target) {
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

// The child's side of Start, between fork and exec, with every signal held
// (see Start). It dies with the thread that started it (a parent that is
// killed takes its dialogs with it), starts its program with no signal
// blocked and none ignored, and reports exec's errno through `execFd` when
// exec fails.
[[noreturn]] void RunChild(const ChildSpec& spec, char** env, pid_t parent,
                           int inputFd, int outputFd, int nullFd, int execFd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent died before the line above: nobody waits for this child.
  if (getppid() != parent) _exit(127);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Every other descriptor of ours closes on exec.
  if (!MoveTo(spec.inputPipe ? inputFd : nullFd, 0) || !MoveTo(outputFd, 1) ||
      !MoveTo(nullFd, 2)) {
    int error = errno;
    (void)!write(execFd, &error, sizeof error);
    _exit(127);
  }
  execve(spec.path, const_cast<char* const*>(spec.argv), env);
  int error = errno;
  (void)!write(execFd, &error, sizeof error);
  _exit(127);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Finish(true);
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
  int error = 0;
  if (pipe2(outputPipe, O_CLOEXEC) != 0 ||
      (spec.inputPipe && pipe2(inputPipe, O_CLOEXEC) != 0) ||
      pipe2(execPipe, O_CLOEXEC) != 0) {
    error = errno;
  }
  int nullFd = -1;
  if (error == 0) {
    nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0) error = errno;
  }
  pid_t parent = getpid();
  if (error == 0) {
    // Every signal is held across the fork: until the child has put every
    // handler back, a signal would run one of the host's (node's, which
    // writes to its event loop's pipe) in the child.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_ = fork();
    if (pid_ == 0) {
      RunChild(spec, env, parent, inputPipe[0], outputPipe[1], nullFd,
               execPipe[1]);
    }
    if (pid_ < 0) error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  PKRi_Free(env);
  CloseFd(&nullFd);
  CloseFd(&outputPipe[1]);
  CloseFd(&inputPipe[0]);
  CloseFd(&execPipe[1]);
  input_ = inputPipe[1];
  output_fd_ = outputPipe[0];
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
  if (error == 0 && (!SetNonBlocking(output_fd_) ||
                     (input_ >= 0 && !SetNonBlocking(input_)))) {
    error = errno != 0 ? errno : EIO;
  }
  if (error != 0) {
    if (pid_ > 0) Finish(true);
    pid_ = -1;
    ClosePipes();
    return error;
  }
  pending_ = spec.input;
  pendingLength_ = spec.inputPipe ? spec.inputLength : 0;
  return 0;
}

ChildWaitEnd ChildProcess::Wait(DialogCloser closer, int timeoutMs,
                                ChildOutputTest enough, void* context) {
  long long deadline = timeoutMs >= 0 ? PKRi_MonotonicMs() + timeoutMs : -1;
  for (;;) {
    if (enough != nullptr && enough(output_, context)) return kChildHasEnough;
    if (closer != nullptr && PKRi_CloserIsClosed(closer)) return kChildClosed;
    if (output_fd_ < 0) return kChildOutputDone;
    int waitMs = -1;
    if (deadline >= 0) {
      long long left = deadline - PKRi_MonotonicMs();
      if (left <= 0) return kChildTimedOut;
      waitMs = static_cast<int>(left);
    }
    pollfd fds[3] = {
        {output_fd_, POLLIN, 0}, {-1, POLLOUT, 0}, {-1, POLLIN, 0}};
    if (pendingLength_ > 0) fds[1].fd = input_;
    if (closer != nullptr) fds[2].fd = PKRi_CloserFd(closer);
    if (poll(fds, 3, waitMs) < 0) {
      if (errno == EINTR) continue;
      PKRi_SetError(msg::kChildWaitFailed);
      return kChildWaitFailed;
    }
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

int ChildProcess::Finish(bool kill) {
  if (pid_ <= 0) return 0;
  int status = 0;
  pid_t done = 0;
  if (!kill && output_fd_ < 0) {
    // Polled with growing pauses: there is no descriptor to wait on for a
    // child's exit in the C library this module asks for.
    long long deadline = PKRi_MonotonicMs() + kExitGraceMs;
    long pause = 1;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
           PKRi_MonotonicMs() < deadline) {
      SleepMs(pause);
      if (pause < 50) pause *= 2;
    }
  }
  if (done != pid_) {
    ::kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  ClosePipes();
  return status;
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
