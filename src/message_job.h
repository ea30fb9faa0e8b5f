// The job family of showMessageBox: what a message box leaves on the pool
// thread and how its promise settles, with the lifecycle of every dialog job
// (DialogJob: abort, the environment's end, Workers).
#ifndef TESSALY_MESSAGE_JOB_H_
#define TESSALY_MESSAGE_JOB_H_

#include <napi.h>

#include "call_extras.h"
#include "jobs.h"
#include "pkr.h"

// Jobs that yield the user's answer to a message box.
class MessageJob : public Napi::AsyncWorker {
 public:
  using Out = MessageBoxResult;
  Napi::Promise Promise() const { return deferred.Promise(); }

 protected:
  // `extras` is always empty: a message box has no further settings, and
  // the thread's dialogs are given none.
  MessageJob(Napi::Env env, CallExtras extras);

  CallExtras extras;

  // Pool thread: keeps the answer; `out` is read only on Chosen.
  void RecordOutcome(DialogResult result, const MessageBoxResult& out);

  void OnOK() override;
  void OnError(const Napi::Error& error) override;
  bool Reject(Napi::Value reason) { return RejectDeferred(deferred, reason); }
  void SettleUnseen() { SettleUnseenDeferred(deferred); }

 private:
  Napi::Promise::Deferred deferred;
  MessageBoxResult answer = {0, 0};
};

using ShowMessageBoxJob =
    DialogJob<MessageJob, MessageBoxOptions, PKR_ShowMessageBox>;

#endif  // TESSALY_MESSAGE_JOB_H_
