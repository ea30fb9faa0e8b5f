// Test-only: promises that settle when the simulated platform's state
// changes, so that binding tests wait for events instead of the clock.
//
//   __sim.changeCount()       the stand-in's change count now
//   __sim.changedSince(count) a promise fulfilled (with the new count) once
//                             the count is no longer `count`
//
// The stand-in tells an observer of ours on whatever thread made the change;
// the observer only wakes this environment's thread through a thread-safe
// function, which fulfils the waiting promises there.

#include <atomic>
#include <utility>
#include <vector>

#include "sim_control.h"
#include "sim_control_export.h"

namespace {

// One per environment; lives until the environment ends, when the
// thread-safe function's finaliser removes the observer and frees it.
struct ChangeWaiters {
  napi_threadsafe_function wake = nullptr;
  std::atomic<bool> wakePending{false};
  bool observing = false;  // main thread only
  std::vector<std::pair<uint64_t, Napi::Promise::Deferred>> waiting;
};

void OnChange(void* context) {
  auto* waiters = static_cast<ChangeWaiters*>(context);
  // One wake-up on the way is enough: it reads the newest count.
  if (!waiters->wakePending.exchange(true)) {
    napi_call_threadsafe_function(waiters->wake, nullptr,
                                  napi_tsfn_nonblocking);
  }
}

void Wake(napi_env env, napi_value, void* context, void*) {
  auto* waiters = static_cast<ChangeWaiters*>(context);
  if (env == nullptr) return;
  waiters->wakePending = false;
  uint64_t count = sim::ChangeCount();
  Napi::HandleScope scope(env);
  std::vector<std::pair<uint64_t, Napi::Promise::Deferred>> still;
  std::vector<Napi::Promise::Deferred> due;
  for (auto& waiter : waiters->waiting) {
    if (waiter.first != count) {
      due.push_back(std::move(waiter.second));
    } else {
      still.push_back(std::move(waiter));
    }
  }
  waiters->waiting = std::move(still);
  if (waiters->waiting.empty() && waiters->observing) {
    sim::RemoveChangeObserver(OnChange, waiters);
    waiters->observing = false;
  }
  for (auto& deferred : due) {
    deferred.Resolve(Napi::Number::New(env, static_cast<double>(count)));
  }
}

void Finalize(napi_env, void* data, void*) {
  auto* waiters = static_cast<ChangeWaiters*>(data);
  if (waiters->observing) sim::RemoveChangeObserver(OnChange, waiters);
  delete waiters;
}

Napi::Value ChangeCount(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), static_cast<double>(sim::ChangeCount()));
}

Napi::Value ChangedSince(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto* waiters = static_cast<ChangeWaiters*>(info.Data());
  uint64_t since =
      static_cast<uint64_t>(info[0].As<Napi::Number>().Int64Value());
  Napi::Promise::Deferred deferred = Napi::Promise::Deferred::New(env);
  // Observe first, then look: a change in between is not missed.
  if (!waiters->observing) {
    sim::AddChangeObserver(OnChange, waiters);
    waiters->observing = true;
  }
  uint64_t count = sim::ChangeCount();
  if (count != since) {
    deferred.Resolve(Napi::Number::New(env, static_cast<double>(count)));
    if (waiters->waiting.empty()) {
      sim::RemoveChangeObserver(OnChange, waiters);
      waiters->observing = false;
    }
  } else {
    waiters->waiting.emplace_back(since, deferred);
  }
  return deferred.Promise();
}

}  // namespace

void RegisterSimChanges(Napi::Env env, Napi::Object control) {
  auto* waiters = new ChangeWaiters();
  napi_value name = Napi::String::New(env, "tessaly sim changes");
  napi_status status = napi_create_threadsafe_function(
      env, nullptr, nullptr, name, 0, 1, waiters, Finalize, waiters, Wake,
      &waiters->wake);
  if (status != napi_ok) {
    delete waiters;
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return;
  }
  // The waits alone never keep the process alive.
  napi_unref_threadsafe_function(env, waiters->wake);
  control.Set("changeCount", Napi::Function::New(env, ChangeCount));
  control.Set("changedSince",
              Napi::Function::New(env, ChangedSince, "changedSince", waiters));
}
