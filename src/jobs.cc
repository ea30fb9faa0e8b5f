// The two job families: what a finished dialog leaves on the pool thread and
// how it settles the promise on the main thread.

#include "jobs.h"

#include <string.h>

#include "binding_heap.h"

namespace {

// The text a failed outcome rejects with. An empty error text would make the
// worker fulfil the promise, so a failure without a message gets one.
const char* FailureText() {
  const char* text = PKR_GetError();
  return text != nullptr && text[0] != '\0' ? text : "Unknown dialog error.";
}

// A copy of a backend path in the binding's heap, or null when there is no
// room for it. Exceptions are off, so the copy must not go through
// std::string: a failed allocation there would end the process.
char* CopyPath(const char* path, size_t* outLength) {
  size_t length = strlen(path);
  char* copy = static_cast<char*>(BindingAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, path, length + 1);
  *outLength = length;
  return copy;
}

}  // namespace

bool RejectDeferred(const Napi::Promise::Deferred& deferred,
                    Napi::Value reason) {
  Napi::Env env = deferred.Env();
  deferred.Reject(reason);
  if (!env.IsExceptionPending()) return true;
  env.GetAndClearPendingException();
  return false;
}

void SettleUnseenDeferred(const Napi::Promise::Deferred& deferred) {
  deferred.Resolve(deferred.Env().Undefined());
  // Refused only when the environment can no longer run script; nothing
  // else can be done then.
  if (deferred.Env().IsExceptionPending()) {
    deferred.Env().GetAndClearPendingException();
  }
}

void FulfilDeferred(const Napi::Promise::Deferred& deferred,
                    Napi::Value value) {
  Napi::Env env = deferred.Env();
  if (value.IsEmpty()) {
    // The exception cannot have come from script: it is the runtime's own.
    deferred.Reject(env.GetAndClearPendingException().Value());
  } else {
    deferred.Resolve(value);
  }
}

PathJob::PathJob(Napi::Env env, CallExtras extras)
    : Napi::AsyncWorker(env),
      extras(std::move(extras)),
      deferred(Napi::Promise::Deferred::New(env)) {}

PathJob::~PathJob() {
  if (path != nullptr) BindingFree(path);
}

void PathJob::RecordOutcome(DialogResult result, char* out) {
  if (result == Chosen) {
    path = CopyPath(out, &pathLength);
    // The backend's path is freed whether or not it could be copied.
    PKR_FreePath(out);
    if (path == nullptr) SetError(kOutOfMemory);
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
    Napi::Value chosen = Napi::String::New(Env(), path, pathLength);
    FulfilDeferred(deferred, extras.Fulfilment(Env(), "path", chosen));
  }
}

void PathJob::OnError(const Napi::Error& error) {
  deferred.Reject(error.Value());
}

PathListJob::PathListJob(Napi::Env env, CallExtras extras)
    : Napi::AsyncWorker(env),
      extras(std::move(extras)),
      deferred(Napi::Promise::Deferred::New(env)) {}

PathListJob::~PathListJob() {
  if (paths == nullptr) return;
  for (uint32_t i = 0; i < pathCount; ++i) {
    if (paths[i] != nullptr) BindingFree(paths[i]);
  }
  BindingFree(paths);
}

void PathListJob::RecordOutcome(DialogResult result, PathSet out) {
  if (result == Cancelled) {
    cancelled = true;
  } else if (result != Chosen) {
    SetError(FailureText());
  } else {
    const char* failure = CopyPaths(out);
    PKR_PathSetRelease(out);
    if (failure != nullptr) SetError(failure);
  }
}

// A count or a path that cannot be read, or copied, fails the whole call
// with its text; every path delivered is freed once.
const char* PathListJob::CopyPaths(PathSet set) {
  uint32_t n = 0;
  if (PKR_PathSetCount(set, &n) != Chosen) return FailureText();
  if (n == 0) return nullptr;
  paths =
      static_cast<char**>(BindingAlloc(static_cast<size_t>(n) * sizeof(char*)));
  if (paths == nullptr) return kOutOfMemory;
  for (uint32_t i = 0; i < n; ++i) paths[i] = nullptr;
  pathCount = n;
  for (uint32_t i = 0; i < n; ++i) {
    char* path = nullptr;
    if (PKR_PathSetPathAt(set, i, &path) != Chosen) return FailureText();
    size_t length = 0;
    paths[i] = CopyPath(path, &length);
    PKR_FreePath(path);
    if (paths[i] == nullptr) return kOutOfMemory;
  }
  return nullptr;
}

void PathListJob::OnOK() {
  if (cancelled) {
    deferred.Resolve(Env().Null());
    return;
  }
  Napi::Array array = Napi::Array::New(Env(), pathCount);
  for (uint32_t i = 0; i < pathCount; ++i) {
    array.Set(i, Napi::String::New(Env(), paths[i], strlen(paths[i])));
  }
  FulfilDeferred(deferred, extras.Fulfilment(Env(), "paths", array));
}

void PathListJob::OnError(const Napi::Error& error) {
  deferred.Reject(error.Value());
}

void RaiseCloserFailure(Napi::Env env) {
  if (env.IsExceptionPending()) return;
  const char* text = PKR_GetError();
  Napi::Error::New(env,
                   text != nullptr && text[0] != '\0' ? text : kOutOfMemory)
      .ThrowAsJavaScriptException();
}

Napi::Value RejectedPromise(Napi::Env env, Napi::Value reason) {
  Napi::Promise::Deferred deferred = Napi::Promise::Deferred::New(env);
  deferred.Reject(reason);
  return deferred.Promise();
}
