// Dialog jobs: each script call's dialog runs on a thread of the runtime's
// pool and settles the call's promise back on the main thread.
#ifndef TESSALY_JOBS_H_
#define TESSALY_JOBS_H_

#include <napi.h>
#include <stddef.h>

#include <utility>

#include "errors.h"
#include "options.h"
#include "pkr.h"

// Jobs that yield one path.
class PathJob : public Napi::AsyncWorker {
 public:
  using Out = char*;
  Napi::Promise Promise() const { return deferred.Promise(); }

 protected:
  explicit PathJob(Napi::Env env);
  ~PathJob() override;

  // Pool thread: keeps what the backend's dialog operation gave. `out` is
  // read only when the result is Chosen.
  void RecordOutcome(DialogResult result, char* out);

  void OnOK() override;
  void OnError(const Napi::Error& error) override;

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
  explicit PathListJob(Napi::Env env);
  ~PathListJob() override;

  void RecordOutcome(DialogResult result, PathSet out);

  void OnOK() override;
  void OnError(const Napi::Error& error) override;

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
// record it owns and the backend operation it runs.
template <class Family, class Record,
          DialogResult (*Operation)(typename Family::Out*, const Record*)>
class DialogJob final : public Family {
 public:
  DialogJob(Napi::Env env, OptionsHandle<Record> options)
      : Family(env), options(std::move(options)) {}
  // The record is released first (by the handle), then the family's results.
  ~DialogJob() override = default;

 private:
  void Execute() override {
    // Whether COM started is not looked at: the dialog operation decides the
    // outcome in every case.
    PKR_Init();
    typename Family::Out out{};
    DialogResult result = Operation(&out, options.get());
    this->RecordOutcome(result, out);
    PKR_Quit();
  }

  OptionsHandle<Record> options;
};

using PickFileJob = DialogJob<PathJob, OpenFileOptions, PKR_ShowOpenFile>;
using PickFilesJob = DialogJob<PathListJob, OpenFileOptions, PKR_ShowOpenFiles>;
using PickDirectoryJob = DialogJob<PathJob, FolderOptions, PKR_ShowPickFolder>;
using PickDirectoriesJob =
    DialogJob<PathListJob, FolderOptions, PKR_ShowPickFolders>;
using PickSaveFileJob = DialogJob<PathJob, SaveFileOptions, PKR_ShowSaveFile>;

// Builds the job for a call's record, queues it as the last step of building
// and returns its promise. When the job cannot be built or queued the
// exception raised stands, nothing runs and the record is released.
template <class Job, class Record>
Napi::Value StartJob(Napi::Env env, OptionsHandle<Record> options) {
  Job* job = new (std::nothrow) Job(env, std::move(options));
  if (job == nullptr) {
    RaiseOutOfMemory(env);
    return Napi::Value();
  }
  if (!env.IsExceptionPending()) job->Queue();
  if (env.IsExceptionPending()) {
    delete job;
    return Napi::Value();
  }
  return job->Promise();
}

#endif  // TESSALY_JOBS_H_
