// What the binding does with an AbortSignal: tells one from other values,
// reads whether it has aborted and why, listens for its 'abort' event on
// behalf of a job, and makes the error an aborted call rejects with, as
// Node's own APIs do.
#ifndef TESSALY_ABORT_SIGNAL_H_
#define TESSALY_ABORT_SIGNAL_H_

#include <napi.h>
#include <stdint.h>

// True when `value` is an instance of the environment's AbortSignal.
bool IsAbortSignal(Napi::Env env, Napi::Value value);

// `signal.aborted` and `signal.reason`.
bool IsAborted(Napi::Object signal);
Napi::Value AbortReason(Napi::Object signal);

// An Error named 'AbortError' with the code 'ABORT_ERR', the message "The
// operation was aborted" and `reason` as its cause. Empty, with an exception
// raised when one was, when it cannot be made.
Napi::Value NewAbortError(Napi::Env env, Napi::Value reason);

// What a call rejects with when its signal aborts: the AbortError for the
// signal's reason, or a plain Error with the same message when script code
// keeps that from being made (a `reason` getter or a `code` setter that
// throws, a replaced `Error`). The exception such code raised is dropped:
// the promise must settle all the same. Leaves no exception pending; empty
// only when not even the plain Error can be made.
Napi::Value AbortRejection(Napi::Env env, Napi::Object signal);

// One job's listener on its call's signal. When the signal aborts, the
// listener aborts the live job with that number in its environment (see
// EnvJobs); once the job is gone it does nothing, so a listener that could
// not be removed is harmless.
class AbortListener {
 public:
  // Adds the listener (once only); false, with an exception raised, when
  // the signal refused it.
  bool Listen(Napi::Object signal, uint64_t jobId);
  bool listening() const { return !listener_.IsEmpty(); }
  // The signal listened to.
  Napi::Object Signal() const { return signal_.Value(); }
  // Takes the listener off the signal again, as far as the signal lets it.
  // Only where script can run.
  void Remove();
  // Lets go of the signal and the listener without calling into script, for
  // an environment that can no longer run it.
  void Forget();

 private:
  static napi_value OnAbort(napi_env env, napi_callback_info info);

  Napi::ObjectReference signal_;
  Napi::FunctionReference listener_;
};

#endif  // TESSALY_ABORT_SIGNAL_H_
