/*
 * Turns the script's options object into a MessageBoxOptions record on the binding's heap.
 * ReadMessageBoxOptions makes the record and gives it to its handle, then ReadFields fills it one
 * field at a time. A reader that meets a bad value raises a script exception and returns a
 * fallback, so the pending exception, not the returned value, tells failure. Dropping the handle
 * on failure releases whatever was stored so far, which is why each string goes into the record as
 * soon as it is copied. Buttons come before defaultId and cancelId, as both are checked against
 * the button count.
 */
#include "message_options.h"

#include <string.h>

#include <new>
#include <string>

#include "arg_errors.h"
#include "binding_heap.h"
#include "errors.h"

namespace {

struct NamedType {
  const char* name;
  uint32_t type;
};
// ReadType's error text spells out these names again, so a change here needs the same change
// there.
const NamedType kTypes[] = {
    {"none", PKR_MESSAGE_NONE},         {"info", PKR_MESSAGE_INFO},
    {"warning", PKR_MESSAGE_WARNING},   {"error", PKR_MESSAGE_ERROR},
    {"question", PKR_MESSAGE_QUESTION},
};

// A string field as an owned copy; null when it is absent.
const char* ReadString(Napi::Object options, const char* name) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get(name);
  // An explicit undefined counts as absent, but null does not: it goes on to the type check and
  // raises. The getter itself may also have thrown.
  if (env.IsExceptionPending() || value.IsUndefined()) return nullptr;
  if (!value.IsString()) {
    RaiseInvalidType(env, name, "of type string", value);
    return nullptr;
  }
  return CopyString(env, value);
}

// `message` is the one field that must be there, a string (empty or not).
const char* ReadMessage(Napi::Object options) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("message");
  if (env.IsExceptionPending()) return nullptr;
  if (!value.IsString()) {
    RaiseInvalidType(env, "message", "of type string", value);
    return nullptr;
  }
  return CopyString(env, value);
}

uint32_t ReadType(Napi::Object options) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("type");
  if (env.IsExceptionPending() || value.IsUndefined()) return PKR_MESSAGE_NONE;
  if (!value.IsString()) {
    RaiseInvalidType(env, "type", "of type string", value);
    return PKR_MESSAGE_NONE;
  }
  std::string name = value.As<Napi::String>().Utf8Value();
  for (const NamedType& known : kTypes) {
    // The whole string is compared, case included, so "Info" matches nothing and raises below.
    if (name == known.name) return known.type;
  }
  RaiseInvalidValue(env, "type",
                    "one of: 'none', 'info', 'warning', 'error', 'question'",
                    InspectString(name));
  return PKR_MESSAGE_NONE;
}

// Whether a label reads "cancel" or "no" in any letter case (ASCII only, as
// the labels Electron's default looks for are).
bool IsCancelLabel(const char* label) {
  const char* words[] = {"cancel", "no"};
  for (const char* word : words) {
    size_t i = 0;
    // Setting bit 0x20 lowers an ASCII capital: 'N' (0x4E) becomes 'n' (0x6E). The words must
    // therefore stay in lower case.
    while (word[i] != '\0' && label[i] != '\0' &&
           (label[i] | 0x20) == word[i]) {
      ++i;
    }
    // Both must end together: "No" matches, while "Not now" still has letters left when "no" ends.
    if (word[i] == '\0' && label[i] == '\0') return true;
  }
  return false;
}

// The labels into the record: ["OK"] when absent, else an array of 1 to
// PKR_MESSAGE_MAX_BUTTONS strings, none empty. The record owns the array
// and every label in it as soon as they exist.
void ReadButtons(Napi::Object options, MessageBoxOptions* record) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("buttons");
  if (env.IsExceptionPending()) return;
  uint32_t count = 1;
  Napi::Array array;
  if (!value.IsUndefined()) {
    if (!value.IsArray()) {
      RaiseInvalidType(env, "buttons", "an instance of Array", value);
      return;
    }
    array = value.As<Napi::Array>();
    count = array.Length();
    if (count < 1 || count > PKR_MESSAGE_MAX_BUTTONS) {
      RaiseOutOfRange(env, "buttons.length",
                      ">= 1 && <= " + std::to_string(PKR_MESSAGE_MAX_BUTTONS),
                      std::to_string(count));
      return;
    }
  }
  char** labels = static_cast<char**>(
      BindingAlloc(static_cast<size_t>(count) * sizeof(char*)));
  if (labels == nullptr) {
    RaiseOutOfMemory(env);
    return;
  }
  // An early return below leaves later slots unfilled, and the release walks all buttonCount
  // slots, so none may hold an indeterminate pointer.
  for (uint32_t i = 0; i < count; ++i) labels[i] = nullptr;
  record->buttons = labels;
  record->buttonCount = count;
  if (array.IsEmpty()) {
    labels[0] =
        const_cast<char*>(CopyString(env, Napi::String::New(env, "OK")));
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Napi::Value label = array.Get(i);
    if (env.IsExceptionPending()) return;
    auto field = [i] { return "buttons[" + std::to_string(i) + "]"; };
    if (!label.IsString()) {
      RaiseInvalidType(env, field(), "of type string", label);
      return;
    }
    labels[i] = const_cast<char*>(CopyString(env, label));
    // Null means that the allocation failed, and CopyString has raised for that already.
    if (labels[i] == nullptr) return;
    // Empty as the backend sees it: also a label that starts with U+0000.
    if (labels[i][0] == '\0') {
      RaiseInvalidValue(env, field(), "a non-empty string",
                        InspectString(label.As<Napi::String>().Utf8Value()));
      return;
    }
  }
}

// defaultId or cancelId: an integer below the number of buttons, or
// `fallback` when absent.
uint32_t ReadButtonId(Napi::Object options, const char* name, uint32_t count,
                      uint32_t fallback) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get(name);
  if (env.IsExceptionPending() || value.IsUndefined()) return fallback;
  if (!value.IsNumber()) {
    RaiseInvalidType(env, name, "of type number", value);
    return fallback;
  }
  double id = value.As<Napi::Number>().DoubleValue();
  // This must precede the range check: NaN makes both comparisons there false, and 1.5 would be
  // cut to 1 by the cast.
  if (!IsInteger(id)) {
    RaiseOutOfRange(env, name, "an integer", DescribeNumber(value));
    return fallback;
  }
  // With three buttons, 2 passes and 3 raises ">= 0 && < 3".
  if (id < 0 || id >= count) {
    RaiseOutOfRange(env, name, ">= 0 && < " + std::to_string(count),
                    DescribeNumber(value));
    return fallback;
  }
  return static_cast<uint32_t>(id);
}

// The first match wins: ["Yes", "No", "Cancel"] gives 1, and ["Save", "Discard"] gives 0, the
// first button. Every label must be non-null, which holds once ReadButtons has raised nothing.
uint32_t DefaultCancelId(const MessageBoxOptions& record) {
  for (uint32_t i = 0; i < record.buttonCount; ++i) {
    if (IsCancelLabel(record.buttons[i])) return i;
  }
  return 0;
}

// Truthy values are not converted: 1 or "true" raises.
bool ReadChecked(Napi::Object options) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("checkboxChecked");
  if (env.IsExceptionPending() || value.IsUndefined()) return false;
  if (!value.IsBoolean()) {
    RaiseInvalidType(env, "checkboxChecked", "of type boolean", value);
    return false;
  }
  return value.As<Napi::Boolean>().Value();
}

// The fields in their order; false at the first exception, which ends the
// reading.
bool ReadFields(Napi::Object options, MessageBoxOptions* record,
                CallOptions* call) {
  Napi::Env env = options.Env();
  record->message = ReadMessage(options);
  if (env.IsExceptionPending()) return false;
  record->type = ReadType(options);
  if (env.IsExceptionPending()) return false;
  record->title = ReadString(options, "title");
  if (env.IsExceptionPending()) return false;
  record->detail = ReadString(options, "detail");
  if (env.IsExceptionPending()) return false;
  ReadButtons(options, record);
  if (env.IsExceptionPending()) return false;
  record->defaultId =
      ReadButtonId(options, "defaultId", record->buttonCount, 0);
  if (env.IsExceptionPending()) return false;
  // The fallback is worked out before the field is read, even when the script gives a cancelId.
  record->cancelId = ReadButtonId(options, "cancelId", record->buttonCount,
                                  DefaultCancelId(*record));
  if (env.IsExceptionPending()) return false;
  record->checkboxLabel = ReadString(options, "checkboxLabel");
  if (env.IsExceptionPending()) return false;
  record->checkboxChecked = ReadChecked(options) ? 1 : 0;
  if (env.IsExceptionPending()) return false;
  // Signal and owner belong to the call, not the record; ShowMessageBox later copies the owner
  // into parentWindow.
  call->signal = ReadSignalOption(options);
  if (env.IsExceptionPending()) return false;
  call->owner = ReadOwnerOption(options);
  return !env.IsExceptionPending();
}

}  // namespace

OptionsHandle<MessageBoxOptions> ReadMessageBoxOptions(
    const Napi::CallbackInfo& info, CallOptions* call) {
  Napi::Env env = info.Env();
  Napi::Value value = info[0];
  // Null, a missing argument and a function each have another type and are refused here. An array
  // is an object and passes, to be judged by its fields.
  if (value.Type() != napi_object) {
    RaiseTypeError(env, "ERR_INVALID_ARG_TYPE",
                   "The \"options\" argument must be of type object. "
                   "Received " +
                       DescribeReceived(value));
    return {};
  }
  void* block = BindingAlloc(sizeof(MessageBoxOptions));
  if (block == nullptr) {
    RaiseOutOfMemory(env);
    return {};
  }
  // The empty braces value-initialise the record, so a field not yet read is null or zero when a
  // failed reading releases it.
  OptionsHandle<MessageBoxOptions> handle(new (block) MessageBoxOptions{},
                                          ReleaseMessageBoxOptions);
  if (!ReadFields(value.As<Napi::Object>(), handle.get(), call)) return {};
  return handle;
}

void ReleaseMessageBoxOptions(MessageBoxOptions* record) {
  BindingFree(record->title);
  BindingFree(record->message);
  BindingFree(record->detail);
  // The array is null when reading ended before the labels were allocated. The labels are freed
  // first, since their pointers live in the array.
  if (record->buttons != nullptr) {
    for (uint32_t i = 0; i < record->buttonCount; ++i) {
      BindingFree(record->buttons[i]);
    }
    BindingFree(record->buttons);
  }
  BindingFree(record->checkboxLabel);
  BindingFree(record);
}
