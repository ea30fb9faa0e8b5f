#include "call_options.h"

#include <stdint.h>
#include <string.h>

#include <string>

#include "abort_signal.h"
#include "arg_errors.h"

namespace {

Napi::Object ReadSignal(Napi::Object options) {
  Napi::Env env = options.Env();
  Napi::Value signal = options.Get("signal");
  if (env.IsExceptionPending() || signal.IsUndefined()) return Napi::Object();
  if (!IsAbortSignal(env, signal)) {
    RaiseInvalidType(env, "signal", "an instance of AbortSignal", signal);
    return Napi::Object();
  }
  return signal.As<Napi::Object>();
}

// A window handle as it comes: the bytes of a Buffer (what Electron's
// getNativeWindowHandle() gives) or a bigint; 0 is no window.
void* ReadOwner(Napi::Object options) {
  Napi::Env env = options.Env();
  Napi::Value owner = options.Get("owner");
  if (env.IsExceptionPending() || owner.IsUndefined()) return nullptr;
  uintptr_t handle = 0;
  if (owner.IsBigInt()) {
    bool lossless = false;
    uint64_t value = owner.As<Napi::BigInt>().Uint64Value(&lossless);
    if (!lossless || value > UINTPTR_MAX) {
      RaiseTypeError(env, "ERR_INVALID_ARG_VALUE",
                     "The property 'options.owner' must be a window handle "
                     "of " +
                         std::to_string(8 * sizeof(void*)) +
                         " bits. Received " + DescribeReceived(owner));
      return nullptr;
    }
    handle = static_cast<uintptr_t>(value);
  } else if (owner.IsBuffer()) {
    Napi::Buffer<uint8_t> bytes = owner.As<Napi::Buffer<uint8_t>>();
    if (bytes.Length() != sizeof(handle)) {
      RaiseTypeError(env, "ERR_INVALID_ARG_VALUE",
                     "The property 'options.owner' must be a window handle "
                     "of " +
                         std::to_string(sizeof(handle)) +
                         " bytes. Received a Buffer of " +
                         std::to_string(bytes.Length()) + " bytes");
      return nullptr;
    }
    memcpy(&handle, bytes.Data(), sizeof(handle));
  } else {
    RaiseInvalidType(env, "owner", "of type bigint or an instance of Buffer",
                     owner);
    return nullptr;
  }
  return reinterpret_cast<void*>(handle);
}

}  // namespace

CallOptions ReadCallOptions(const Napi::CallbackInfo& info, size_t position) {
  CallOptions call;
  Napi::Env env = info.Env();
  Napi::Value value = info[position];  // undefined past the last argument
  if (env.IsExceptionPending() || value.Type() != napi_object) return call;
  Napi::Object options = value.As<Napi::Object>();
  call.signal = ReadSignal(options);
  if (!env.IsExceptionPending()) call.owner = ReadOwner(options);
  return call;
}
