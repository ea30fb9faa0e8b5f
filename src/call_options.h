// The options object that may follow a call's positional arguments:
// `signal`, an AbortSignal that ends the call, and `owner`, the native
// window the dialog is modal to.
#ifndef TESSALY_CALL_OPTIONS_H_
#define TESSALY_CALL_OPTIONS_H_

#include <napi.h>
#include <stddef.h>

struct CallOptions {
  // The call's signal; empty when there is none. Valid during the call.
  Napi::Object signal;
  // The owner window's handle; null when there is none.
  void* owner = nullptr;
};

// Reads the options object at `position`. Read after every positional
// argument, and only when none of them raised an exception, so the first
// exception of a call stands. A value there that is not an object (or none)
// gives no options; a field of the wrong type raises a TypeError with a
// `code`, as Node's own APIs do.
CallOptions ReadCallOptions(const Napi::CallbackInfo& info, size_t position);

#endif  // TESSALY_CALL_OPTIONS_H_
