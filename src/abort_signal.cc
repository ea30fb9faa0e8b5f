/*
 * Ties a script's AbortSignal to a native job: it recognises the signal, reads its state, builds
 * the error to reject with, and listens for the abort event. The listener carries only a job
 * number, which OnAbort looks up among the environment's jobs. Property reads and calls here can
 * run script code, hence the repeated checks for a pending exception.
 */
#include "abort_signal.h"

#include "env_jobs.h"
#include "errors.h"

// Tests against the global AbortSignal of the moment, so an object that merely has the same
// methods gives false. A failed instanceof gives false too.
bool IsAbortSignal(Napi::Env env, Napi::Value value) {
  Napi::Value constructor = env.Global().Get("AbortSignal");
  if (!constructor.IsFunction() || !value.IsObject()) return false;
  bool result = false;
  if (RaiseIfFailed(env, napi_instanceof(env, value, constructor, &result))) {
    return false;
  }
  return result;
}

bool IsAborted(Napi::Object signal) {
  return signal.Get("aborted").ToBoolean().Value();
}

Napi::Value AbortReason(Napi::Object signal) { return signal.Get("reason"); }

namespace {

constexpr char kAbortMessage[] = "The operation was aborted";

}  // namespace

// Returns an empty value on failure, with an exception pending if script code threw, or with none
// if the global Error is not a function. AbortRejection handles both.
Napi::Value NewAbortError(Napi::Env env, Napi::Value reason) {
  Napi::Value constructor = env.Global().Get("Error");
  if (!constructor.IsFunction()) return Napi::Value();
  Napi::Object options = Napi::Object::New(env);
  options.Set("cause", reason);
  Napi::Object error = constructor.As<Napi::Function>().New(
      {Napi::String::New(env, kAbortMessage), options});
  if (env.IsExceptionPending()) return Napi::Value();
  error.Set("code", "ABORT_ERR");
  if (env.IsExceptionPending()) return Napi::Value();
  error.Set("name", "AbortError");
  if (env.IsExceptionPending()) return Napi::Value();
  return error;
}

// Leaves no exception pending on return; the result is empty only if the fallback error fails as
// well.
Napi::Value AbortRejection(Napi::Env env, Napi::Object signal) {
  Napi::Value reason = AbortReason(signal);
  Napi::Value error;
  if (!env.IsExceptionPending()) error = NewAbortError(env, reason);
  if (!error.IsEmpty()) return error;
  if (env.IsExceptionPending()) env.GetAndClearPendingException();
  // Made by the runtime, not through the script's `Error`, and with nothing
  // set on it that a setter of the script could refuse.
  error = Napi::Error::New(env, kAbortMessage).Value();
  if (env.IsExceptionPending()) {
    env.GetAndClearPendingException();
    return Napi::Value();
  }
  return error;
}

bool AbortListener::Listen(Napi::Object signal, uint64_t jobId) {
  Napi::Env env = signal.Env();
  napi_value listener = nullptr;
  // The job's number, not the job itself: the job may be gone by the time
  // the signal aborts.
  void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(jobId));
  if (RaiseIfFailed(
          env, napi_create_function(env, "", 0, OnAbort, data, &listener))) {
    return false;
  }
  Napi::Object once = Napi::Object::New(env);
  once.Set("once", true);
  Napi::Value add = signal.Get("addEventListener");
  if (!add.IsFunction()) {
    // A getter that threw has already left its exception, which is kept instead of the TypeError.
    if (!env.IsExceptionPending()) {
      Napi::TypeError::New(env, "The signal has no addEventListener.")
          .ThrowAsJavaScriptException();
    }
    return false;
  }
  add.As<Napi::Function>().Call(signal, {Napi::String::New(env, "abort"),
                                         Napi::Value(env, listener), once});
  if (env.IsExceptionPending()) return false;
  // Stored only once the signal has accepted the listener. Remove needs this same function object,
  // since removeEventListener matches by identity.
  signal_ = Napi::Persistent(signal);
  listener_ = Napi::Persistent(Napi::Function(env, listener));
  return true;
}

void AbortListener::Remove() {
  if (!listening()) return;
  Napi::Env env = signal_.Env();
  // With an exception already pending, the script is not called and that exception stays; only the
  // references are dropped.
  if (!env.IsExceptionPending()) {
    Napi::Object signal = signal_.Value();
    Napi::Value remove = signal.Get("removeEventListener");
    if (remove.IsFunction()) {
      remove.As<Napi::Function>().Call(
          signal, {Napi::String::New(env, "abort"), listener_.Value()});
    }
    // Best effort: a listener left on the signal finds no job.
    if (env.IsExceptionPending()) env.GetAndClearPendingException();
  }
  Forget();
}

void AbortListener::Forget() {
  signal_.Reset();
  listener_.Reset();
}

napi_value AbortListener::OnAbort(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) !=
      napi_ok) {
    return nullptr;
  }
  EnvJobs* jobs = EnvJobs::Of(env);
  LiveJob* job = jobs == nullptr ? nullptr
                                 : jobs->Find(static_cast<uint64_t>(
                                       reinterpret_cast<uintptr_t>(data)));
  // Job 7 arrives as the pointer value 7, which is never dereferenced; if no such job is found,
  // the abort does nothing.
  if (job != nullptr) job->Abort();
  return nullptr;
}
