// The binding's error path. A failing Node-API call raises a JavaScript
// exception and the code goes on with an empty value; the first exception of
// a call is the one its caller sees.
#ifndef TESSALY_ERRORS_H_
#define TESSALY_ERRORS_H_

#include <napi.h>

// Raises the pending exception again, or a new one from the host's account
// of the Node-API call that just failed.
inline void RaiseLastError(napi_env env) {
  Napi::Error::New(env).ThrowAsJavaScriptException();
}

inline bool RaiseIfFailed(napi_env env, napi_status status) {
  if (status == napi_ok) return false;
  RaiseLastError(env);
  return true;
}

// What a call fails with when the binding cannot allocate a block of its own.
// Short enough for std::string to hold it without a heap block of its own,
// so that recording it cannot itself run out of memory.
inline constexpr char kOutOfMemory[] = "Out of memory.";

// What a call gets when its environment is ending (at process exit, or as
// its Worker ends): no dialog can be shown any more.
inline constexpr char kEnding[] = "The environment is shutting down.";

// A copy, list or record that could not be allocated fails the call with an
// Error, unless an earlier exception of the call already stands.
inline void RaiseOutOfMemory(Napi::Env env) {
  if (env.IsExceptionPending()) return;
  Napi::Error::New(env, kOutOfMemory).ThrowAsJavaScriptException();
}

#endif  // TESSALY_ERRORS_H_
