// The dialog jobs of one environment (the main thread's, or a Worker's),
// and what ends them when the environment ends.
//
// A job runs its dialog on a pool thread, and the runtime joins or waits for
// that thread when the environment ends: at process.exit() (and an uncaught
// exception) on the main thread, and at a Worker's end, where the runtime
// waits for every pool job of the Worker before it runs any clean-up hook.
// So every dialog still open must be closed first:
// - at the 'exit' event of `process`, which comes before the join;
// - at a Worker's end, which gives a module no notice: a wake-up that the
//   teardown watch sends now and then finds out, on the environment's own
//   thread, that script can no longer run there. Only the environments that
//   need it are watched while they have jobs: Workers, and any environment
//   without the 'exit' listener or that cannot be told from the main thread;
// - at the environment's cleanup hook, for a runtime that runs the hooks
//   before it waits for the pool jobs, or never waits for them.
// Once an environment ends, no job settles into it and no new job starts.
//
// The registry lives until the last of those who point to it lets go: the
// instance data, the cleanup hook, the wake-up function and each live job.
// A runtime may finalize the instance data before a job completes, or never
// complete a job at all.
#ifndef TESSALY_ENV_JOBS_H_
#define TESSALY_ENV_JOBS_H_

#include <napi.h>

#include <atomic>
#include <map>

// What the registry knows of a job that has been built and not yet
// destroyed.
class LiveJob {
 public:
  // The call's signal aborted: unless the promise has settled already, it
  // rejects with an AbortError and the job stops.
  virtual void Abort() = 0;
  // Ends the job without settling its promise: takes it off the pool's queue
  // when it is still waiting there, else closes its dialog. False while the
  // dialog could not be told to close; the job then asks its environment for
  // a wake-up, which stops it again.
  virtual bool Stop() = 0;
  // True when the job was asked to stop and its dialog is not told yet.
  virtual bool StopPending() const = 0;

 protected:
  ~LiveJob() = default;
};

class EnvJobs {
 public:
  // Made once per environment, when the module is registered there: keeps
  // itself as the module's instance data and listens for the 'exit' event.
  static void Install(Napi::Env env);
  // The environment's registry; null only if Install failed.
  static EnvJobs* Of(napi_env env);

  // True once the environment has begun to end: its jobs must neither
  // settle nor start.
  bool Ending() const { return ending_; }

  // True while the environment can still run script. Asks the runtime, so
  // it also holds when an end was not (yet) noticed.
  bool CanRunScript() const;

  // Registers a job and returns its number; unregisters it. A live job
  // keeps the registry: the Remove of the last one may free it.
  uint64_t Add(LiveJob* job);
  void Remove(uint64_t id);
  // The live job with this number, or null once it is gone.
  LiveJob* Find(uint64_t id) const;

  // Any thread: has the environment's thread check, soon, whether the
  // environment is still there, and stop again the jobs whose Stop failed.
  // The teardown watch calls it, and a job whose dialog could not be told.
  void Wake();

 private:
  explicit EnvJobs(napi_env env);
  ~EnvJobs();

  // One holder more, or less; the last to let go frees the registry.
  void Hold() { ++holders_; }
  void Release();

  // Stops every live job; from then on the environment is ending. True when
  // every one has been told; again stops those that were not.
  bool End();
  // Ends every job, trying again until each dialog has been told: for the
  // moments after which no wake-up may reach the environment any more.
  void EndNow();
  // Stops again the jobs whose Stop failed.
  void RetryStops();

  static void Finalize(napi_env env, void* data, void* hint);
  static void OnCleanup(void* data);
  static napi_value OnExit(napi_env env, napi_callback_info info);
  static void OnWake(napi_env env, napi_value, void* context, void*);
  static void OnWakeFinalized(napi_env env, void* data, void* hint);

  napi_env env_;
  bool ending_ = false;
  // The instance data has been finalized: the runtime may no longer be
  // asked anything of this environment.
  bool gone_ = false;
  std::atomic<int> holders_{0};
  uint64_t nextId_ = 1;
  std::map<uint64_t, LiveJob*> jobs_;
  // A plain object of ours: reading a property of it fails only when the
  // runtime no longer lets this environment run script.
  Napi::ObjectReference probe_;
  // Wakes this environment's thread: for the teardown watch, and for the
  // retry of a failed stop. Null only if it could not be made.
  napi_threadsafe_function wake_ = nullptr;
  // Whether the teardown watch wakes it while it has jobs: a Worker's, or
  // one that has no 'exit' listener of ours or cannot be told from a
  // Worker's.
  bool watched_ = false;
  std::atomic<bool> wakePending_{false};
};

#endif  // TESSALY_ENV_JOBS_H_
