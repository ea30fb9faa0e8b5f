#include "message_job.h"

namespace {

// Cancelled comes only from the job's closer, which it uses once it was
// aborted or its environment is ending: the promise has settled already, or
// never will. Should the runtime have refused the abort's rejection, this is
// what settles it.
constexpr char kClosedUnanswered[] =
    "The message box was closed before it was answered.";

}  // namespace

MessageJob::MessageJob(Napi::Env env, CallExtras extras)
    : Napi::AsyncWorker(env),
      extras(std::move(extras)),
      deferred(Napi::Promise::Deferred::New(env)) {}

void MessageJob::RecordOutcome(DialogResult result,
                               const MessageBoxResult& out) {
  if (result == Chosen) {
    answer = out;
  } else if (result == Cancelled) {
    SetError(kClosedUnanswered);
  } else {
    const char* text = PKR_GetError();
    SetError(text != nullptr && text[0] != '\0' ? text
                                                : "Unknown dialog error.");
  }
}

void MessageJob::OnOK() {
  Napi::Env env = Env();
  Napi::Object result = Napi::Object::New(env);
  if (!env.IsExceptionPending()) result.Set("response", answer.response);
  if (!env.IsExceptionPending()) {
    result.Set("checkboxChecked", answer.checkboxChecked != 0);
  }
  FulfilDeferred(
      deferred, env.IsExceptionPending() ? Napi::Value() : Napi::Value(result));
}

void MessageJob::OnError(const Napi::Error& error) {
  deferred.Reject(error.Value());
}
