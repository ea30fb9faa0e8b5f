#include "teardown_watch.h"

#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#endif

#include "env_jobs.h"

namespace {

// How often an environment with open dialogs is woken: a Worker's dialogs
// close at most this long after its end began. Each wake-up costs its event
// loop a few microseconds.
constexpr unsigned kWakeIntervalMs = 50;

// The thread, its lock and its condition are the platform's own (not the
// C++ library's), so that the Linux module needs nothing of the C++
// library's thread support, nor the newer C library that asks for.
#ifdef _WIN32
SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_changed = CONDITION_VARIABLE_INIT;
void Lock() { AcquireSRWLockExclusive(&g_lock); }
void Unlock() { ReleaseSRWLockExclusive(&g_lock); }
void WaitForChange() {
  SleepConditionVariableSRW(&g_changed, &g_lock, INFINITE, 0);
}
void SignalChange() { WakeConditionVariable(&g_changed); }
void SleepOneInterval() { Sleep(kWakeIntervalMs); }
#else
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
void Lock() { pthread_mutex_lock(&g_lock); }
void Unlock() { pthread_mutex_unlock(&g_lock); }
void WaitForChange() { pthread_cond_wait(&g_changed, &g_lock); }
void SignalChange() { pthread_cond_signal(&g_changed); }
void SleepOneInterval() {
  timespec interval = {0, static_cast<long>(kWakeIntervalMs) * 1000 * 1000};
  while (nanosleep(&interval, &interval) != 0) {
  }
}
#endif

// Under the lock. Made with the thread and never destroyed: the thread that
// uses it is still there when the process exits. (A function's own static
// would bring the C++ library's guard, and its exception support, along.)
std::set<EnvJobs*>* g_watched = nullptr;
bool g_running = false;

void Run() {
  for (;;) {
    Lock();
    while (g_watched->empty()) WaitForChange();
    Unlock();
    SleepOneInterval();
    Lock();
    for (EnvJobs* jobs : *g_watched) jobs->Wake();
    Unlock();
  }
}

// A thread that runs until the process ends; false when none could start.
#ifdef _WIN32
DWORD WINAPI RunThread(void*) {
  Run();
  return 0;
}
bool StartThread() {
  HANDLE thread = CreateThread(nullptr, 0, RunThread, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}
#else
void* RunThread(void*) {
  Run();
  return nullptr;
}
bool StartThread() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RunThread, nullptr) != 0) return false;
  pthread_detach(thread);
  return true;
}
#endif

}  // namespace

void TeardownWatch::Watch(EnvJobs* jobs) {
  Lock();
  if (g_watched == nullptr) g_watched = new std::set<EnvJobs*>();
  g_watched->insert(jobs);
  // Without the thread a Worker's dialogs stay open, once it is terminated,
  // until the user closes them, as they did before this watch; every other
  // way of ending still closes them.
  if (!g_running) g_running = StartThread();
  SignalChange();
  Unlock();
}

void TeardownWatch::Unwatch(EnvJobs* jobs) {
  Lock();
  if (g_watched != nullptr) g_watched->erase(jobs);
  Unlock();
}
