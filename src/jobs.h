// Dialog jobs: each script call's dialog runs on a thread of the runtime's
// pool and settles the call's promise back on the main thread.
#ifndef TESSALY_JOBS_H_
#define TESSALY_JOBS_H_

#include <napi.h>
#include <stddef.h>

#include <utility>

#include "abort_signal.h"
#include "call_environment.h"
#include "call_extras.h"
#include "call_options.h"
#include "env_jobs.h"
#include "errors.h"
#include "options.h"
#include "pkr.h"

// Rejects a promise; false, with the runtime's exception cleared, when it
// would not settle (and the promise is still pending).
bool RejectDeferred(const Napi::Promise::Deferred& deferred,
                    Napi::Value reason);

// Settles a promise that script never got, so that the runtime frees its
// handle of it: fulfilled, with undefined, since a rejection nobody can
// handle would be reported as an unhandled one. With no exception pending;
// leaves none.
void SettleUnseenDeferred(const Napi::Promise::Deferred& deferred);

// Fulfils a promise with `value`; with the exception pending instead when
// the value could not be made (the runtime refused an object).
void FulfilDeferred(const Napi::Promise::Deferred& deferred, Napi::Value value);

// Jobs that yield one path.
class PathJob : public Napi::AsyncWorker {
 public:
  using Out = char*;
  Napi::Promise Promise() const { return deferred.Promise(); }

 protected:
  PathJob(Napi::Env env, CallExtras extras);
  ~PathJob() override;

  // The call's further settings, and the details its dialog tells back.
  CallExtras extras;

  // Pool thread: keeps what the backend's dialog operation gave. `out` is
  // read only when the result is Chosen.
  void RecordOutcome(DialogResult result, char* out);

  void OnOK() override;
  void OnError(const Napi::Error& error) override;
  // Main thread, outside OnError: settles the promise with a rejection;
  // false, with nothing left pending, when the runtime would not.
  bool Reject(Napi::Value reason) { return RejectDeferred(deferred, reason); }
  // Main thread: settles the promise that script never got.
  void SettleUnseen() { SettleUnseenDeferred(deferred); }

 private:
  Napi::Promise::Deferred deferred;
  // The chosen path: a copy in the binding's own heap, so that running out
  // of memory on the pool thread is a failed call rather than an abort.
  char* path = nullptr;
  size_t pathLength = 0;
  bool cancelled = false;
};

// Jobs that yield a list of paths.
class PathListJob : public Napi::AsyncWorker {
 public:
  using Out = PathSet;
  Napi::Promise Promise() const { return deferred.Promise(); }

 protected:
  PathListJob(Napi::Env env, CallExtras extras);
  ~PathListJob() override;

  CallExtras extras;

  void RecordOutcome(DialogResult result, PathSet out);

  void OnOK() override;
  void OnError(const Napi::Error& error) override;
  bool Reject(Napi::Value reason) { return RejectDeferred(deferred, reason); }
  void SettleUnseen() { SettleUnseenDeferred(deferred); }

 private:
  // Copies every path of the set; the failure's text, or null.
  const char* CopyPaths(PathSet set);

  Napi::Promise::Deferred deferred;
  // The chosen paths in the set's order, each a copy in the binding's heap;
  // pathCount entries, all present once the outcome is recorded.
  char** paths = nullptr;
  uint32_t pathCount = 0;
  bool cancelled = false;
};

// The final job of one script function: the family it belongs to, the
// record it owns and the backend operation it runs. Besides its dialog it
// is one of its environment's live jobs, which the environment stops when it
// ends, and it may follow its call's AbortSignal.
//
// Its promise settles exactly once, on the main thread: through the signal's
// abort (which then ends the dialog), or when the dialog's outcome comes
// back, whichever comes first there. An outcome that comes back after that,
// or into an environment that can no longer run script, is dropped; what it
// held is freed when the job is destroyed.
//
// A dialog that could not be told to close (the backend's close failed) is
// told again at the next Stop, which the job asks its environment for (see
// EnvJobs).
template <class Family, class Record,
          DialogResult (*Operation)(typename Family::Out*, const Record*)>
class DialogJob final : public Family, public LiveJob {
 public:
  DialogJob(Napi::Env env, OptionsHandle<Record> options, CallExtras extras,
            CallEnvironment environment, DialogCloser closer, EnvJobs* jobs)
      : Family(env, std::move(extras)),
        options(std::move(options)),
        environment(std::move(environment)),
        closer(closer),
        jobs(jobs),
        id(jobs->Add(this)) {}
  // The job has left the pool (it ran, or was taken off the queue) before it
  // is destroyed, so nothing uses the closer any more. The record is
  // released (by the handle) after it, then the family's results.
  ~DialogJob() override {
    jobs->Remove(id);
    PKR_FreeCloser(closer);
  }

  // Aborts the job when the signal aborts; false, with an exception raised,
  // when the signal would not take the listener.
  bool Follow(Napi::Object signal) { return abortListener.Listen(signal, id); }

  void Abort() override {
    if (settled) return;
    Napi::Value error = AbortRejection(this->Env(), abortListener.Signal());
    abortListener.Remove();
    // Should the runtime refuse even that, the dialog's outcome settles the
    // promise when it comes back.
    settled = !error.IsEmpty() && this->Reject(error);
    Stop();
  }

  bool Stop() override {
    stopping = true;
    if (told) return true;
    // Still waiting for a thread of the pool: it is taken off the queue and
    // completes as cancelled, never showing a dialog. Else the dialog is
    // closed; asking the runtime again once the job has left the queue is
    // harmless.
    told = napi_cancel_async_work(this->Env(), *this) == napi_ok ||
           PKR_CloseDialog(closer) == Chosen;
    if (!told) jobs->Wake();
    return told;
  }

  bool StopPending() const override { return stopping && !told; }

  // Main thread, with the exception that keeps the call from starting
  // pending: settles the promise that the caller will never get, and lets
  // the exception stand for the caller.
  void Discard() {
    Napi::Error error = this->Env().GetAndClearPendingException();
    this->SettleUnseen();
    error.ThrowAsJavaScriptException();
  }

  void OnWorkComplete(Napi::Env env, napi_status status) override {
    bool settle = !settled && status != napi_cancelled && !jobs->Ending() &&
                  jobs->CanRunScript();
    if (!settle) {
      // Aborted, taken off the queue, or its environment is ending.
      if (jobs->CanRunScript()) {
        abortListener.Remove();
      } else {
        abortListener.Forget();
      }
      this->Destroy();
      return;
    }
    settled = true;
    abortListener.Remove();
    Family::OnWorkComplete(env, status);  // settles, then destroys the job
  }

 private:
  void Execute() override {
    // Whether COM started is not looked at: the dialog operation decides the
    // outcome in every case.
    PKR_Init();
    PKR_UseCloser(closer);
    this->extras.Use();
    environment.Use();
    typename Family::Out out{};
    DialogResult result = Operation(&out, options.get());
    CallEnvironment::Done();
    CallExtras::Done();
    PKR_UseCloser(nullptr);
    this->RecordOutcome(result, out);
    PKR_Quit();
  }

  OptionsHandle<Record> options;
  CallEnvironment environment;
  DialogCloser closer;
  EnvJobs* jobs;
  uint64_t id;
  AbortListener abortListener;
  bool settled = false;   // the promise has settled
  bool stopping = false;  // the job was asked to end
  bool told = false;      // ... and its dialog was told (or it left the queue)
};

using PickFileJob = DialogJob<PathJob, OpenFileOptions, PKR_ShowOpenFile>;
using PickFilesJob = DialogJob<PathListJob, OpenFileOptions, PKR_ShowOpenFiles>;
using PickDirectoryJob = DialogJob<PathJob, FolderOptions, PKR_ShowPickFolder>;
using PickDirectoriesJob =
    DialogJob<PathListJob, FolderOptions, PKR_ShowPickFolders>;
using PickSaveFileJob = DialogJob<PathJob, SaveFileOptions, PKR_ShowSaveFile>;

// A promise that is already rejected with `reason`.
Napi::Value RejectedPromise(Napi::Env env, Napi::Value reason);

// A call whose closer could not be made throws the backend's message (out of
// memory, or on Linux out of file descriptors), unless an exception of the
// call already stands.
void RaiseCloserFailure(Napi::Env env);

// Builds the job for a call's record and further settings, queues it as the
// last step of building and returns its promise. When the job cannot be
// built or queued the exception raised stands, nothing runs and the record
// and settings are released. A call whose signal has already aborted, or
// that comes while its environment is ending, starts nothing and gets a
// rejected promise.
template <class Job, class Record>
Napi::Value StartJob(Napi::Env env, OptionsHandle<Record> options,
                     CallOptions call) {
  EnvJobs* jobs = EnvJobs::Of(env);
  if (jobs == nullptr || jobs->Ending()) {
    return RejectedPromise(env, Napi::Error::New(env, kEnding).Value());
  }
  if (!call.signal.IsEmpty() && IsAborted(call.signal)) {
    Napi::Value reason = AbortReason(call.signal);
    if (env.IsExceptionPending()) return Napi::Value();
    Napi::Value error = NewAbortError(env, reason);
    if (env.IsExceptionPending()) return Napi::Value();
    return RejectedPromise(env, error);
  }
  CallEnvironment environment = CallEnvironment::Read(env);
  if (env.IsExceptionPending()) return Napi::Value();
  DialogCloser closer = nullptr;
  if (PKR_NewCloser(&closer) != Chosen) {
    RaiseCloserFailure(env);
    return Napi::Value();
  }
  Job* job = new (std::nothrow)
      Job(env, std::move(options), CallExtras(std::move(call.extras)),
          std::move(environment), closer, jobs);
  if (job == nullptr) {
    PKR_FreeCloser(closer);
    RaiseOutOfMemory(env);
    return Napi::Value();
  }
  if (!env.IsExceptionPending() && !call.signal.IsEmpty()) {
    job->Follow(call.signal);
  }
  if (!env.IsExceptionPending()) job->Queue();
  if (env.IsExceptionPending()) {
    job->Discard();
    delete job;
    return Napi::Value();
  }
  return job->Promise();
}

#endif  // TESSALY_JOBS_H_
