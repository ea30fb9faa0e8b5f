#include "env_jobs.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <new>

#include "errors.h"
#include "teardown_watch.h"

namespace {

// Adds `listener` for the 'exit' event of this environment's `process`,
// first among its listeners: an earlier listener of the program's that
// throws would otherwise keep ours from running, and the exit would then
// wait on the open dialogs. With `on` where there is no `prependListener`.
// False when it was not added (an embedder's environment without them).
bool ListenForExit(Napi::Env env, napi_value listener) {
  Napi::Value process = env.Global().Get("process");
  if (!process.IsObject()) return false;
  Napi::Object object = process.As<Napi::Object>();
  for (const char* method : {"prependListener", "on"}) {
    Napi::Value add = object.Get(method);
    if (env.IsExceptionPending()) return false;
    if (!add.IsFunction()) continue;
    add.As<Napi::Function>().Call(
        object, {Napi::String::New(env, "exit"), Napi::Value(env, listener)});
    return !env.IsExceptionPending();
  }
  return false;
}

// True when the runtime says this is its main thread
// (`process.getBuiltinModule`, Node.js 20.16 and later). False for a Worker,
// and where it cannot be told; a failure to tell raises nothing.
bool IsMainThread(Napi::Env env) {
  bool main = false;
  Napi::Value process = env.Global().Get("process");
  Napi::Value get = process.IsObject()
                        ? process.As<Napi::Object>().Get("getBuiltinModule")
                        : Napi::Value();
  if (get.IsFunction()) {
    Napi::Value threads = get.As<Napi::Function>().Call(
        process, {Napi::String::New(env, "node:worker_threads")});
    Napi::Value isMain = threads.IsObject()
                             ? threads.As<Napi::Object>().Get("isMainThread")
                             : Napi::Value();
    main = isMain.IsBoolean() && isMain.As<Napi::Boolean>().Value();
  }
  if (env.IsExceptionPending()) {
    env.GetAndClearPendingException();
    return false;
  }
  return main;
}

// Lets the other threads (the dialogs' own) run before this one goes on.
void GiveWayToOtherThreads() {
#ifdef _WIN32
  SwitchToThread();
#else
  sched_yield();
#endif
}

}  // namespace

EnvJobs::EnvJobs(napi_env env) : env_(env) {}

EnvJobs::~EnvJobs() = default;

void EnvJobs::Install(Napi::Env env) {
  EnvJobs* jobs = new (std::nothrow) EnvJobs(env);
  if (jobs == nullptr) {
    RaiseOutOfMemory(env);
    return;
  }
  if (RaiseIfFailed(env,
                    napi_set_instance_data(env, jobs, Finalize, nullptr))) {
    delete jobs;
    return;
  }
  jobs->Hold();
  jobs->probe_ = Napi::Persistent(Napi::Object::New(env));

  // Never removed: a hook that has run may not be removed any more, and one
  // that has not must still find the registry, which it holds.
  if (RaiseIfFailed(env, napi_add_env_cleanup_hook(env, OnCleanup, jobs))) {
    return;
  }
  jobs->Hold();

  napi_value listener = nullptr;
  if (RaiseIfFailed(
          env, napi_create_function(env, "", 0, OnExit, jobs, &listener))) {
    return;
  }
  bool listening = ListenForExit(env, listener);
  if (env.IsExceptionPending()) return;

  // The main thread's dialogs are closed by the 'exit' listener: the watch
  // never wakes it for them. A Worker's end gives no event, so it is
  // watched, as is an environment without the listener and one that cannot
  // be told apart.
  jobs->watched_ = !(listening && IsMainThread(env));
  // Unreferenced: the wake-ups never keep the environment alive.
  napi_value name = Napi::String::New(env, "tessaly teardown watch");
  if (!RaiseIfFailed(env, napi_create_threadsafe_function(
                              env, nullptr, nullptr, name, 0, 1, jobs,
                              OnWakeFinalized, jobs, OnWake, &jobs->wake_))) {
    jobs->Hold();
    napi_unref_threadsafe_function(env, jobs->wake_);
  }
}

void EnvJobs::Release() {
  if (--holders_ == 0) delete this;
}

EnvJobs* EnvJobs::Of(napi_env env) {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
  return static_cast<EnvJobs*>(data);
}

bool EnvJobs::CanRunScript() const {
  if (gone_) return false;
  // A pending exception also makes property reads fail; it is no sign of
  // an end.
  bool pending = false;
  if (napi_is_exception_pending(env_, &pending) == napi_ok && pending) {
    return true;
  }
  napi_value probe = probe_.Value();
  napi_value value = nullptr;
  return probe != nullptr &&
         napi_get_named_property(env_, probe, "probe", &value) == napi_ok;
}

uint64_t EnvJobs::Add(LiveJob* job) {
  uint64_t id = nextId_++;
  jobs_[id] = job;
  Hold();
  if (jobs_.size() == 1 && watched_ && wake_ != nullptr) {
    TeardownWatch::Watch(this);
  }
  return id;
}

void EnvJobs::Remove(uint64_t id) {
  if (jobs_.erase(id) != 1) return;
  if (jobs_.empty()) TeardownWatch::Unwatch(this);
  Release();
}

LiveJob* EnvJobs::Find(uint64_t id) const {
  auto found = jobs_.find(id);
  return found == jobs_.end() ? nullptr : found->second;
}

void EnvJobs::Wake() {
  if (wake_ != nullptr && !wakePending_.exchange(true)) {
    napi_call_threadsafe_function(wake_, nullptr, napi_tsfn_nonblocking);
  }
}

bool EnvJobs::End() {
  ending_ = true;
  // Newest first: those are the ones still waiting for the pool, and taking
  // them off its queue before other dialogs free their threads keeps them
  // from starting at all. Stopping never destroys a job here (a job taken
  // off the queue completes later, on the event loop), so the map stays as
  // it is while it is walked. A job told already is not asked again.
  bool told = true;
  for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
    if (!it->second->Stop()) told = false;
  }
  return told;
}

void EnvJobs::EndNow() {
  // A close fails only while the dialog's thread cannot take the message
  // yet, so the closes that failed are tried again, the dialogs' threads
  // given the processor in between.
  while (!End()) GiveWayToOtherThreads();
}

void EnvJobs::RetryStops() {
  for (auto& entry : jobs_) {
    if (entry.second->StopPending()) entry.second->Stop();
  }
}

void EnvJobs::Finalize(napi_env, void* data, void*) {
  // A runtime may finalize the instance data while jobs still run (before
  // the cleanup hook, or before their complete callbacks): their dialogs
  // end now, while the runtime can still be asked to take jobs off the
  // queue. Those jobs still point to the registry when they complete, if
  // they ever do.
  auto* jobs = static_cast<EnvJobs*>(data);
  jobs->EndNow();
  TeardownWatch::Unwatch(jobs);
  jobs->probe_.Reset();
  jobs->gone_ = true;
  jobs->Release();
}

void EnvJobs::OnCleanup(void* data) {
  // The environment is going. Some runtimes run this before they wait for
  // the pool's jobs (and no wake-up reaches the environment any more), some
  // never wait for them: either way no dialog of it may stay.
  auto* jobs = static_cast<EnvJobs*>(data);
  if (!jobs->gone_) {
    jobs->EndNow();
    TeardownWatch::Unwatch(jobs);
  }
  jobs->Release();
}

napi_value EnvJobs::OnExit(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) !=
      napi_ok) {
    return nullptr;
  }
  // Right after this event the runtime waits for the pool's threads, and no
  // wake-up reaches the environment any more: a dialog whose thread could
  // not be told would keep the process from ending.
  static_cast<EnvJobs*>(data)->EndNow();
  return nullptr;
}

void EnvJobs::OnWake(napi_env env, napi_value, void* context, void*) {
  // No environment: the wake-up was still queued when it went.
  auto* jobs = static_cast<EnvJobs*>(context);
  if (env == nullptr || jobs->gone_) return;
  jobs->wakePending_ = false;
  // A Stop that fails asks for the next wake-up, which tries again.
  if (!jobs->CanRunScript()) {
    jobs->End();
  } else {
    jobs->RetryStops();
  }
}

void EnvJobs::OnWakeFinalized(napi_env, void* data, void*) {
  // The runtime is freeing the thread-safe function: no wake-up may use it
  // any more.
  auto* jobs = static_cast<EnvJobs*>(data);
  TeardownWatch::Unwatch(jobs);
  jobs->wake_ = nullptr;
  jobs->Release();
}
