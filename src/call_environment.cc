#include "call_environment.h"

#include <string.h>

#include <utility>

#include "binding_heap.h"
#include "errors.h"
#include "pkr.h"

// The Linux module alone: the sim build runs the Windows backend on Linux.
#if defined(__linux__) && !defined(TESSALY_SIM)
#define TESSALY_CALL_COPIES_ENVIRONMENT 1
#endif

namespace {

#ifdef TESSALY_CALL_COPIES_ENVIRONMENT

// `process.env` of the calling environment, or an empty value with an
// exception pending.
napi_value ProcessEnv(napi_env env) {
  napi_value global, process, variables;
  napi_valuetype type;
  if (RaiseIfFailed(env, napi_get_global(env, &global)) ||
      RaiseIfFailed(
          env, napi_get_named_property(env, global, "process", &process)) ||
      RaiseIfFailed(env, napi_typeof(env, process, &type))) {
    return nullptr;
  }
  if (type != napi_object) return nullptr;
  if (RaiseIfFailed(env,
                    napi_get_named_property(env, process, "env", &variables)) ||
      RaiseIfFailed(env, napi_typeof(env, variables, &type))) {
    return nullptr;
  }
  return type == napi_object ? variables : nullptr;
}

// The UTF-8 length of a string value.
bool Utf8Length(napi_env env, napi_value text, size_t* length) {
  return !RaiseIfFailed(
      env, napi_get_value_string_utf8(env, text, nullptr, 0, length));
}

// Copies `text` (`length` bytes) to `at`, NUL-terminated.
bool CopyUtf8(napi_env env, napi_value text, char* at, size_t length) {
  size_t copied = 0;
  return !RaiseIfFailed(
      env, napi_get_value_string_utf8(env, text, at, length + 1, &copied));
}

// What an environment can hold: a name that is not empty and has no '=',
// and no NUL in either part (the runtime's own store cannot hold any other,
// but a script may have put an object of its own in place of it).
bool IsEntry(const char* name, size_t nameLength, const char* value,
             size_t valueLength) {
  return nameLength > 0 && strlen(name) == nameLength &&
         strchr(name, '=') == nullptr && strlen(value) == valueLength;
}

// The entries of `variables` (each own string key, its value as
// a string; undefined values left out, as the runtime does for a child's
// environment) in one block of the binding's heap; null with an exception
// pending when it cannot be made.
char** CopyEntries(napi_env env, napi_value variables) {
  napi_value names;
  uint32_t count = 0;
  // Every own string key, without asking which are enumerable: the
  // runtime's store answers that for each key with a search of the whole
  // environment, which makes the list some ten times slower to get.
  if (RaiseIfFailed(
          env, napi_get_all_property_names(
                   env, variables, napi_key_own_only, napi_key_skip_symbols,
                   napi_key_numbers_to_strings, &names)) ||
      RaiseIfFailed(env, napi_get_array_length(env, names, &count))) {
    return nullptr;
  }
  // Each entry's name and value, read once, and their lengths.
  struct Pair {
    napi_value name;
    napi_value value;
    size_t nameLength;
    size_t valueLength;
  };
  Pair* pairs = static_cast<Pair*>(BindingAlloc(sizeof(Pair) * (count + 1)));
  if (pairs == nullptr) {
    RaiseOutOfMemory(Napi::Env(env));
    return nullptr;
  }
  uint32_t kept = 0;
  size_t textBytes = 0;
  bool ok = true;
  for (uint32_t i = 0; ok && i < count; ++i) {
    Pair& pair = pairs[kept];
    napi_value value;
    napi_valuetype type;
    ok = !RaiseIfFailed(env, napi_get_element(env, names, i, &pair.name)) &&
         !RaiseIfFailed(env,
                        napi_get_property(env, variables, pair.name, &value)) &&
         !RaiseIfFailed(env, napi_typeof(env, value, &type));
    if (!ok || type == napi_undefined) continue;
    ok = !RaiseIfFailed(env, napi_coerce_to_string(env, value, &pair.value)) &&
         Utf8Length(env, pair.name, &pair.nameLength) &&
         Utf8Length(env, pair.value, &pair.valueLength);
    if (!ok) continue;
    textBytes += pair.nameLength + pair.valueLength + 2;
    ++kept;
  }
  char** entries = nullptr;
  if (ok) {
    size_t arrayBytes = sizeof(char*) * (kept + 1);
    entries = static_cast<char**>(BindingAlloc(arrayBytes + textBytes));
    if (entries == nullptr) RaiseOutOfMemory(Napi::Env(env));
  }
  if (entries != nullptr) {
    char* text = reinterpret_cast<char*>(entries + kept + 1);
    uint32_t filled = 0;
    for (uint32_t i = 0; ok && i < kept; ++i) {
      const Pair& pair = pairs[i];
      char* value = text + pair.nameLength + 1;
      ok = CopyUtf8(env, pair.name, text, pair.nameLength) &&
           CopyUtf8(env, pair.value, value, pair.valueLength);
      if (!ok || !IsEntry(text, pair.nameLength, value, pair.valueLength)) {
        continue;
      }
      text[pair.nameLength] = '=';
      entries[filled++] = text;
      text = value + pair.valueLength + 1;
    }
    entries[filled] = nullptr;
    if (!ok) {
      BindingFree(entries);
      entries = nullptr;
    }
  }
  BindingFree(pairs);
  return entries;
}

#endif  // TESSALY_CALL_COPIES_ENVIRONMENT

}  // namespace

CallEnvironment::CallEnvironment(CallEnvironment&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)) {}

CallEnvironment& CallEnvironment::operator=(CallEnvironment&& other) noexcept {
  if (this != &other) {
    if (entries_ != nullptr) BindingFree(entries_);
    entries_ = std::exchange(other.entries_, nullptr);
  }
  return *this;
}

CallEnvironment::~CallEnvironment() {
  if (entries_ != nullptr) BindingFree(entries_);
}

CallEnvironment CallEnvironment::Read(Napi::Env env) {
  CallEnvironment copy;
#ifdef TESSALY_CALL_COPIES_ENVIRONMENT
  Napi::HandleScope scope(env);
  napi_value variables = ProcessEnv(env);
  if (variables == nullptr) {
    // Without `process.env` a script has no environment to give.
    return copy;
  }
  copy.entries_ = CopyEntries(env, variables);
#else
  (void)env;
#endif
  return copy;
}

void CallEnvironment::Use() const { PKR_UseEnvironment(entries_); }

void CallEnvironment::Done() { PKR_UseEnvironment(nullptr); }
