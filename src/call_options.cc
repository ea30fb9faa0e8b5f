#include "call_options.h"

#include <stdint.h>
#include <string.h>

#include <string>

#include "abort_signal.h"
#include "arg_errors.h"
#include "choice_options.h"
#include "errors.h"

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

// A boolean field; `fallback` when it is absent.
bool ReadBoolean(Napi::Object options, const char* name, bool fallback) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get(name);
  if (env.IsExceptionPending() || value.IsUndefined()) return fallback;
  if (!value.IsBoolean()) {
    RaiseInvalidType(env, name, "of type boolean", value);
    return fallback;
  }
  return value.As<Napi::Boolean>().Value();
}

// A copy of the name in the arena, or null when there is none.
const char* ReadRememberAs(Napi::Object options, ExtrasArena* arena) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("rememberAs");
  if (env.IsExceptionPending() || value.IsUndefined()) return nullptr;
  if (!value.IsString()) {
    RaiseInvalidType(env, "rememberAs", "of type string", value);
    return nullptr;
  }
  const char* name = ArenaCopyString(env, arena, value);
  // Empty as the backend sees it: also a name that starts with U+0000.
  if (name != nullptr && name[0] == '\0') {
    RaiseInvalidValue(env, "rememberAs", "a non-empty string",
                      InspectString(value.As<Napi::String>().Utf8Value()));
    return nullptr;
  }
  return name;
}

// The filter current when the dialog opens; PKR_NO_FILTER_INDEX when the
// field is absent, and for the folder functions, which only check its type.
uint32_t ReadFilterIndex(Napi::Object options, const OptionsTarget& target) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("filterIndex");
  if (env.IsExceptionPending() || value.IsUndefined()) {
    return PKR_NO_FILTER_INDEX;
  }
  if (!value.IsNumber()) {
    RaiseInvalidType(env, "filterIndex", "of type number", value);
    return PKR_NO_FILTER_INDEX;
  }
  if (!target.hasFilters) return PKR_NO_FILTER_INDEX;
  double index = value.As<Napi::Number>().DoubleValue();
  if (!IsInteger(index)) {
    RaiseOutOfRange(env, "filterIndex", "an integer", DescribeNumber(value));
    return PKR_NO_FILTER_INDEX;
  }
  if (index < 0 || index >= target.filterCount) {
    RaiseOutOfRange(env, "filterIndex",
                    ">= 0 && < " + std::to_string(target.filterCount),
                    DescribeNumber(value));
    return PKR_NO_FILTER_INDEX;
  }
  return static_cast<uint32_t>(index);
}

// Reads the further settings into `parts`, each read and checked in turn;
// false at the first exception, which ends the reading.
bool ReadFields(Napi::Object options, const OptionsTarget& target,
                ExtrasRecord* parts) {
  Napi::Env env = options.Env();
  uint32_t& flags = parts->extras.flags;
  if (ReadBoolean(options, "showHidden", false)) flags |= PKR_SHOW_HIDDEN;
  if (env.IsExceptionPending()) return false;
  // Read by every function; only a save dialog asks.
  bool overwritePrompt = ReadBoolean(options, "overwritePrompt", true);
  if (env.IsExceptionPending()) return false;
  if (!overwritePrompt && target.save) flags |= PKR_NO_OVERWRITE_PROMPT;
  if (!ReadBoolean(options, "addToRecent", true)) flags |= PKR_NO_ADD_TO_RECENT;
  if (env.IsExceptionPending()) return false;
  parts->extras.rememberAs = ReadRememberAs(options, &parts->arena);
  if (env.IsExceptionPending()) return false;
  parts->extras.filterIndex = ReadFilterIndex(options, target);
  if (env.IsExceptionPending()) return false;
  parts->choicesGiven =
      ReadChoices(options, &parts->arena, &parts->extras, &parts->details);
  if (env.IsExceptionPending()) return false;
  bool details = ReadBoolean(options, "details", false);
  parts->objectForm = details || parts->choicesGiven;
  return !env.IsExceptionPending();
}

// Whether the settings change the dialog or the result; those that do not
// (every one absent or at its default, or not used by this function) leave
// the call to make exactly the backend calls of one without them.
bool ChangesAnything(const ExtrasRecord& parts) {
  // The first filter is the one a dialog opens with anyway.
  uint32_t filterIndex = parts.extras.filterIndex;
  bool laterFilter = filterIndex != PKR_NO_FILTER_INDEX && filterIndex != 0;
  return parts.extras.flags != 0 || parts.extras.rememberAs != nullptr ||
         laterFilter || parts.objectForm;
}

// The further settings in a record of their own; empty when they change
// nothing or when reading them raised an exception.
OptionsHandle<ExtrasRecord> ReadExtras(Napi::Object options,
                                       const OptionsTarget& target) {
  ExtrasRecord parts = EmptyExtras();
  parts.filterCount = target.hasFilters ? target.filterCount : 0;
  if (!ReadFields(options, target, &parts) || !ChangesAnything(parts)) {
    ReleaseExtrasParts(&parts);
    return {};
  }
  OptionsHandle<ExtrasRecord> record = KeepExtras(&parts);
  if (record.empty()) RaiseOutOfMemory(options.Env());
  return record;
}

}  // namespace

Napi::Object ReadSignalOption(Napi::Object options) {
  return ReadSignal(options);
}

void* ReadOwnerOption(Napi::Object options) { return ReadOwner(options); }

CallOptions ReadCallOptions(const Napi::CallbackInfo& info, size_t position,
                            const OptionsTarget& target) {
  CallOptions call;
  Napi::Env env = info.Env();
  Napi::Value value = info[position];  // undefined past the last argument
  if (env.IsExceptionPending() || value.Type() != napi_object) return call;
  Napi::Object options = value.As<Napi::Object>();
  call.signal = ReadSignal(options);
  if (!env.IsExceptionPending()) call.owner = ReadOwner(options);
  if (!env.IsExceptionPending()) call.extras = ReadExtras(options, target);
  return call;
}
