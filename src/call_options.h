// The options object that may follow a call's positional arguments:
// `signal`, an AbortSignal that ends the call, `owner`, the native window
// the dialog is modal to, and the dialog's further settings (hidden files,
// the overwrite question, the recent list, a remembered place, the first
// filter, check boxes and lists, and the form of the fulfilment).
#ifndef TESSALY_CALL_OPTIONS_H_
#define TESSALY_CALL_OPTIONS_H_

#include <napi.h>
#include <stddef.h>
#include <stdint.h>

#include "extras_record.h"
#include "options.h"

// What reading the further settings depends on: the function's filters, and
// whether it saves.
struct OptionsTarget {
  // The file functions check filterIndex against their filters; the folder
  // functions have none and ignore it.
  bool hasFilters;
  uint32_t filterCount;
  // Only the save dialog asks before replacing a file.
  bool save;
};

struct CallOptions {
  // The call's signal; empty when there is none. Valid during the call.
  Napi::Object signal;
  // The owner window's handle; null when there is none.
  void* owner = nullptr;
  // The further settings; empty when the call has none that change its
  // dialog or its result, so that it runs exactly as without them.
  OptionsHandle<ExtrasRecord> extras;
};

// Reads the options object at `position`. Read after every positional
// argument, and only when none of them raised an exception, so the first
// exception of a call stands; its fields in the order signal, owner,
// showHidden, overwritePrompt, addToRecent, rememberAs, filterIndex,
// choices, details, each checked before the next is read. A value there that
// is not an object (or none) gives no options; a field of the wrong type or
// value raises Node's error for it, with its code.
CallOptions ReadCallOptions(const Napi::CallbackInfo& info, size_t position,
                            const OptionsTarget& target);

// The `signal` and `owner` fields alone, as ReadCallOptions reads them, for
// a function whose options object has fields of its own: an empty object
// and null when absent; a wrong value raises Node's error for it.
Napi::Object ReadSignalOption(Napi::Object options);
void* ReadOwnerOption(Napi::Object options);

#endif  // TESSALY_CALL_OPTIONS_H_
