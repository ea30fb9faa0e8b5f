#include "teardown_watch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "env_jobs.h"

namespace {

// How often an environment with open dialogs is woken: a Worker's dialogs
// close at most this long after its end began. Each wake-up costs its event
// loop a few microseconds.
constexpr std::chrono::milliseconds kWakeInterval(50);

struct WatchState {
  std::mutex lock;
  std::condition_variable changed;
  std::set<EnvJobs*> watched;
  bool running = false;
};

// Never destroyed: the thread that uses it is still there when the process
// exits.
WatchState& TheWatch() {
  static WatchState* watch = new WatchState();
  return *watch;
}

void Run() {
  WatchState& watch = TheWatch();
  std::unique_lock<std::mutex> lock(watch.lock);
  for (;;) {
    watch.changed.wait(lock, [&] { return !watch.watched.empty(); });
    watch.changed.wait_for(lock, kWakeInterval);
    for (EnvJobs* jobs : watch.watched) jobs->Wake();
  }
}

}  // namespace

void TeardownWatch::Watch(EnvJobs* jobs) {
  WatchState& watch = TheWatch();
  std::lock_guard<std::mutex> lock(watch.lock);
  watch.watched.insert(jobs);
  if (!watch.running) {
    watch.running = true;
    std::thread(Run).detach();
  }
  watch.changed.notify_one();
}

void TeardownWatch::Unwatch(EnvJobs* jobs) {
  WatchState& watch = TheWatch();
  std::lock_guard<std::mutex> lock(watch.lock);
  watch.watched.erase(jobs);
}
