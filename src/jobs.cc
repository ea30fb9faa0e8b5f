// The two job families: what a finished dialog leaves on the pool thread and
// how it settles the promise on the main thread.

#include "jobs.h"

namespace {

// The text a failed outcome rejects with. An empty error text would make the
// worker fulfil the promise, so a failure without a message gets one.
const char* FailureText() {
  const char* text = PKR_GetError();
  return text != nullptr && text[0] != '\0' ? text : "Unknown dialog error.";
}

}  // namespace

PathJob::PathJob(Napi::Env env)
    : Napi::AsyncWorker(env), deferred(Napi::Promise::Deferred::New(env)) {}

PathJob::~PathJob() = default;

void PathJob::RecordOutcome(DialogResult result, char* out) {
  if (result == Chosen) {
    path = out;
    PKR_FreePath(out);
  } else if (result == Cancelled) {
    cancelled = true;
  } else {
    SetError(FailureText());
  }
}

void PathJob::OnOK() {
  if (cancelled) {
    deferred.Resolve(Env().Null());
  } else {
    deferred.Resolve(Napi::String::New(Env(), path.data(), path.size()));
  }
}

void PathJob::OnError(const Napi::Error& error) {
  deferred.Reject(error.Value());
}

PathListJob::PathListJob(Napi::Env env)
    : Napi::AsyncWorker(env), deferred(Napi::Promise::Deferred::New(env)) {}

PathListJob::~PathListJob() = default;

void PathListJob::RecordOutcome(DialogResult result, PathSet out) {
  if (result == Cancelled) {
    cancelled = true;
    return;
  }
  if (result != Chosen) {
    SetError(FailureText());
    return;
  }
  // A count or a path that cannot be read fails the whole call with its
  // message; every path delivered is freed once and the set released.
  uint32_t n = 0;
  if (PKR_PathSetCount(out, &n) != Chosen) {
    SetError(FailureText());
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      char* path = nullptr;
      if (PKR_PathSetPathAt(out, i, &path) != Chosen) {
        SetError(FailureText());
        break;
      }
      paths.emplace_back(path);
      PKR_FreePath(path);
    }
  }
  PKR_PathSetRelease(out);
}

void PathListJob::OnOK() {
  if (cancelled) {
    deferred.Resolve(Env().Null());
    return;
  }
  Napi::Array array = Napi::Array::New(Env(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    array.Set(static_cast<uint32_t>(i),
              Napi::String::New(Env(), paths[i].data(), paths[i].size()));
  }
  deferred.Resolve(array);
}

void PathListJob::OnError(const Napi::Error& error) {
  deferred.Reject(error.Value());
}
