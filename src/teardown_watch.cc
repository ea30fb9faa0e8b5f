#include "teardown_watch.h"

#include <new>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <dlfcn.h>
#endif
#endif

#include "env_jobs.h"

namespace {

// How often a watched environment with open dialogs is woken: a Worker's
// dialogs close at most this long after its end began. Each wake-up costs
// its event loop a few microseconds.
constexpr unsigned kWakeIntervalMs = 50;

// The thread, its lock and its condition are the platform's own (not the
// C++ library's), so that the Linux module needs nothing of the C++
// library's thread support, nor the newer C library that asks for.
// A Watcher is one run of the thread, from the Watch that starts it to the
// Unwatch that stops it and waits for it to end.
#ifdef _WIN32
SRWLOCK g_lock = SRWLOCK_INIT;
void Lock() { AcquireSRWLockExclusive(&g_lock); }
void Unlock() { ReleaseSRWLockExclusive(&g_lock); }

struct Watcher {
  HANDLE thread = nullptr;
  CONDITION_VARIABLE stopping = CONDITION_VARIABLE_INIT;
  bool stop = false;  // under the lock
};

using Deadline = ULONGLONG;
Deadline NextWakeUp() { return GetTickCount64() + kWakeIntervalMs; }

// Under the lock: waits for the deadline or for the watcher to be stopped;
// true once the deadline has come.
bool WaitUntil(Watcher* watcher, Deadline deadline) {
  ULONGLONG now = GetTickCount64();
  if (now < deadline) {
    SleepConditionVariableSRW(&watcher->stopping, &g_lock,
                              static_cast<DWORD>(deadline - now), 0);
    now = GetTickCount64();
  }
  return now >= deadline;
}
void SignalStop(Watcher* watcher) { WakeConditionVariable(&watcher->stopping); }

void Run(Watcher* watcher);
DWORD WINAPI RunThread(void* watcher) {
  Run(static_cast<Watcher*>(watcher));
  return 0;
}
bool StartThread(Watcher* watcher) {
  watcher->thread = CreateThread(nullptr, 0, RunThread, watcher, 0, nullptr);
  return watcher->thread != nullptr;
}
void JoinThread(Watcher* watcher) {
  WaitForSingleObject(watcher->thread, INFINITE);
  CloseHandle(watcher->thread);
}
#else
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
void Lock() { pthread_mutex_lock(&g_lock); }
void Unlock() { pthread_mutex_unlock(&g_lock); }

struct Watcher {
  pthread_t thread;
  pthread_cond_t stopping;  // on the monotonic clock
  bool stop = false;        // under the lock
};

using Deadline = timespec;
Deadline NextWakeUp() {
  constexpr long kNanosecondsPerSecond = 1000L * 1000 * 1000;
  timespec next = {0, 0};
  // The system call: the C library's clock_gettime is newer (2.17) than the
  // Linux module's floor.
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &next);
  next.tv_nsec += static_cast<long>(kWakeIntervalMs) * 1000 * 1000;
  if (next.tv_nsec >= kNanosecondsPerSecond) {
    next.tv_sec += 1;
    next.tv_nsec -= kNanosecondsPerSecond;
  }
  return next;
}

bool WaitUntil(Watcher* watcher, const Deadline& deadline) {
  return pthread_cond_timedwait(&watcher->stopping, &g_lock, &deadline) ==
         ETIMEDOUT;
}
void SignalStop(Watcher* watcher) { pthread_cond_signal(&watcher->stopping); }

// A name that tools (and the tests) can find the thread by, given by the
// thread that starts it, so that it has it as soon as it is started. Looked up
// at run time: pthread_setname_np is newer (2.12) than the Linux module's
// floor. Without it the thread keeps the process's name.
void NameThread(pthread_t thread) {
#ifdef __linux__
  using SetName = int (*)(pthread_t, const char*);
  auto setName =
      reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
  if (setName != nullptr) setName(thread, "tessaly watch");
#else
  (void)thread;
#endif
}

void Run(Watcher* watcher);
void* RunThread(void* watcher) {
  Run(static_cast<Watcher*>(watcher));
  return nullptr;
}
bool StartThread(Watcher* watcher) {
  pthread_condattr_t attributes;
  if (pthread_condattr_init(&attributes) != 0) return false;
  bool made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
              pthread_cond_init(&watcher->stopping, &attributes) == 0;
  pthread_condattr_destroy(&attributes);
  if (!made) return false;
  if (pthread_create(&watcher->thread, nullptr, RunThread, watcher) != 0) {
    pthread_cond_destroy(&watcher->stopping);
    return false;
  }
  NameThread(watcher->thread);
  return true;
}
void JoinThread(Watcher* watcher) {
  pthread_join(watcher->thread, nullptr);
  pthread_cond_destroy(&watcher->stopping);
}
#endif

// Under the lock. Made with the first watch and never destroyed. (A
// function's own static would bring the C++ library's guard, and its
// exception support, along.)
std::set<EnvJobs*>* g_watched = nullptr;
// The thread now running, if any: there is one while something is watched
// (unless it could not start).
Watcher* g_watcher = nullptr;

void Run(Watcher* watcher) {
  Lock();
  Deadline next = NextWakeUp();
  while (!watcher->stop) {
    // Woken early: stopped, or for no reason.
    if (!WaitUntil(watcher, next)) continue;
    for (EnvJobs* jobs : *g_watched) jobs->Wake();
    next = NextWakeUp();
  }
  Unlock();
}

// A running thread, or null when none could start.
Watcher* StartWatcher() {
  Watcher* watcher = new (std::nothrow) Watcher();
  if (watcher != nullptr && !StartThread(watcher)) {
    delete watcher;
    watcher = nullptr;
  }
  return watcher;
}

}  // namespace

void TeardownWatch::Watch(EnvJobs* jobs) {
  Lock();
  if (g_watched == nullptr) g_watched = new std::set<EnvJobs*>();
  g_watched->insert(jobs);
  // Without the thread a Worker's dialogs stay open, once it is terminated,
  // until the user closes them, as they did before this watch; every other
  // way of ending still closes them. The next Watch tries again.
  if (g_watcher == nullptr) g_watcher = StartWatcher();
  Unlock();
}

void TeardownWatch::Unwatch(EnvJobs* jobs) {
  Watcher* ending = nullptr;
  Lock();
  if (g_watched != nullptr && g_watched->erase(jobs) == 1 &&
      g_watched->empty()) {
    ending = g_watcher;
    g_watcher = nullptr;
    if (ending != nullptr) {
      ending->stop = true;
      SignalStop(ending);
    }
  }
  Unlock();
  // Nothing is watched: the thread ends at once, and is gone when this
  // returns. A Watch meanwhile has started a thread of its own.
  if (ending != nullptr) {
    JoinThread(ending);
    delete ending;
  }
}
