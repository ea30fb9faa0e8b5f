// Reading showMessageBox's options object into the backend's record, and
// releasing that record.
#ifndef TESSALY_MESSAGE_OPTIONS_H_
#define TESSALY_MESSAGE_OPTIONS_H_

#include <napi.h>

#include "call_options.h"
#include "options.h"
#include "pkr.h"

// Reads the options object at position 0: message, type, title, detail,
// buttons, defaultId, cancelId, checkboxLabel, checkboxChecked, then signal
// and owner into `call`, each checked before the next is read. A wrong
// argument or field raises Node's error for it, with its code, and gives an
// empty handle; so does a record that could not be allocated.
OptionsHandle<MessageBoxOptions> ReadMessageBoxOptions(
    const Napi::CallbackInfo& info, CallOptions* call);

void ReleaseMessageBoxOptions(MessageBoxOptions* record);

#endif  // TESSALY_MESSAGE_OPTIONS_H_
