// The environment a call's dialog sees. The backend never reads the
// process's environment on a pool thread, where the host may be changing it
// (glibc's getenv and setenv take no common lock), so the call takes a copy
// of `process.env` on its script thread, through the runtime, which guards
// its own access; a Worker started with an `env` of its own thus has its
// calls follow that one. Only the Linux backend uses an environment: in
// every other build a call copies nothing.
#ifndef TESSALY_CALL_ENVIRONMENT_H_
#define TESSALY_CALL_ENVIRONMENT_H_

#include <napi.h>

class CallEnvironment {
 public:
  // No environment: the backend is given an empty one.
  CallEnvironment() = default;
  CallEnvironment(CallEnvironment&& other) noexcept;
  CallEnvironment& operator=(CallEnvironment&& other) noexcept;
  CallEnvironment(const CallEnvironment&) = delete;
  CallEnvironment& operator=(const CallEnvironment&) = delete;
  ~CallEnvironment();

  // Script thread, in the call: the copy of `process.env` as "NAME=VALUE"
  // entries (where the backend uses one). When it cannot be made, an
  // exception is pending and the result holds nothing.
  static CallEnvironment Read(Napi::Env env);

  // Pool thread, before the dialog operation: makes the thread's dialogs
  // see the copy.
  void Use() const;
  // Pool thread, after it: an empty environment again, so that nothing of
  // this call stays named on the thread.
  static void Done();

 private:
  // One block in the binding's heap: the NULL-terminated array of entries,
  // then their texts.
  char** entries_ = nullptr;
};

#endif  // TESSALY_CALL_ENVIRONMENT_H_
