// What a dialog job does with its call's further settings: names them to
// the backend around the dialog operation, and, for a call that asked for
// it, fulfils with an object that tells what the user chose besides the
// path: the filter and the state of the choices.
#ifndef TESSALY_CALL_EXTRAS_H_
#define TESSALY_CALL_EXTRAS_H_

#include <napi.h>

#include "extras_record.h"
#include "options.h"

class CallExtras {
 public:
  // A call without settings: the backend is given none, the fulfilment is
  // the plain one.
  CallExtras() = default;
  explicit CallExtras(OptionsHandle<ExtrasRecord> record)
      : record_(std::move(record)) {}

  // Pool thread, before the dialog operation: makes the thread's dialogs
  // use the settings and fill in the details, or use none (NULL, NULL).
  void Use();
  // Pool thread, after it: none again, so that nothing of this call stays
  // named on the thread.
  static void Done();

  // Main thread, for an accepted call: `paths` itself (a path or an array
  // of them) for the plain form; else { <key>: paths, filterIndex, choices
  // (only when choices were given) }.
  Napi::Value Fulfilment(Napi::Env env, const char* key,
                         Napi::Value paths) const;

 private:
  OptionsHandle<ExtrasRecord> record_;
};

#endif  // TESSALY_CALL_EXTRAS_H_
