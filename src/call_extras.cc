#include "call_extras.h"

#include <string.h>

#include "choice_options.h"

namespace {

// A data property, own and enumerable, whatever the key: defined rather
// than set, so that an id such as "__proto__" is a key like any other and
// no setter on Object.prototype runs.
napi_property_descriptor Field(const char* key, Napi::Value value) {
  napi_property_descriptor field{};
  field.utf8name = key;
  field.value = value;
  field.attributes = napi_default_jsproperty;
  return field;
}

// The filter the user left selected, when the backend told one of ours.
Napi::Value FilterIndexValue(Napi::Env env, const ExtrasRecord& record) {
  uint32_t index = record.details.filterIndex;
  if (index >= record.filterCount) return env.Null();
  return Napi::Number::New(env, index);
}

// Each choice's id to its state: a check box's boolean, a list's value id,
// all defined in one go. A value out of the list's range (which no backend
// should give) counts as one the backend could not tell: the initial one.
Napi::Value ChoicesValue(Napi::Env env, const ExtrasRecord& record) {
  const DialogExtras& extras = record.extras;
  napi_property_descriptor fields[kMaxChoices];
  for (uint32_t i = 0; i < extras.choiceCount; ++i) {
    const DialogChoice& choice = extras.choices[i];
    uint32_t value = record.details.choiceValues[i];
    Napi::Value state;
    if (choice.itemCount == 0) {
      state = Napi::Boolean::New(env, value != 0);
    } else {
      if (value >= choice.itemCount) value = choice.initial;
      const char* id = choice.items[value].id;
      state = Napi::String::New(env, id, strlen(id));
    }
    fields[i] = Field(choice.id, state);
  }
  Napi::Object choices = Napi::Object::New(env);
  if (napi_define_properties(env, choices, extras.choiceCount, fields) !=
      napi_ok) {
    return Napi::Value();
  }
  return choices;
}

}  // namespace

void CallExtras::Use() {
  ExtrasRecord* record = record_.get();
  if (record == nullptr) {
    PKR_UseExtras(nullptr, nullptr);
  } else {
    PKR_UseExtras(&record->extras, &record->details);
  }
}

void CallExtras::Done() { PKR_UseExtras(nullptr, nullptr); }

Napi::Value CallExtras::Fulfilment(Napi::Env env, const char* key,
                                   Napi::Value paths) const {
  const ExtrasRecord* record = record_.get();
  if (record == nullptr || !record->objectForm) return paths;
  napi_property_descriptor fields[3] = {
      Field(key, paths), Field("filterIndex", FilterIndexValue(env, *record))};
  size_t count = 2;
  if (record->choicesGiven) {
    Napi::Value choices = ChoicesValue(env, *record);
    if (choices.IsEmpty()) return Napi::Value();
    fields[count++] = Field("choices", choices);
  }
  Napi::Object result = Napi::Object::New(env);
  if (napi_define_properties(env, result, count, fields) != napi_ok) {
    return Napi::Value();
  }
  return result;
}
