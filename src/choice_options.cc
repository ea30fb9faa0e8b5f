#include "choice_options.h"

#include <string.h>

#include <string>

#include "arg_errors.h"
#include "errors.h"

namespace {

// A new array of `count` empty entries in the arena, or null with "Out of
// memory." raised.
template <class Entry>
Entry* NewArray(Napi::Env env, ExtrasArena* arena, uint32_t count) {
  void* block =
      ArenaTake(env, arena, static_cast<size_t>(count) * sizeof(Entry));
  if (block == nullptr) return nullptr;
  Entry* entries = static_cast<Entry*>(block);
  for (uint32_t i = 0; i < count; ++i) entries[i] = Entry{};
  return entries;
}

// Where an entry is (choices[i], or values[j] of that choice), made into
// the text of a message only when one is raised.
struct EntryPath {
  static constexpr uint32_t kChoiceItself = UINT32_MAX;
  uint32_t choice;
  uint32_t value = kChoiceItself;

  // "choices[2]", "choices[2].values", "choices[2].values[0].id"...
  std::string Of(const char* field) const {
    std::string path = "choices[" + std::to_string(choice) + "]";
    if (value != kChoiceItself) {
      path += ".values[" + std::to_string(value) + "]";
    }
    if (field != nullptr) path = path + "." + field;
    return path;
  }
};

// What reading the choices takes along: the names of the fields, made once
// per call (a name given as text would become a new string of the runtime
// at every read), and the arena the copies go to.
struct ChoiceReader {
  ChoiceReader(Napi::Env env, ExtrasArena* arena)
      : id(Napi::String::New(env, "id")),
        label(Napi::String::New(env, "label")),
        values(Napi::String::New(env, "values")),
        value(Napi::String::New(env, "value")),
        arena(arena) {}
  Napi::String id, label, values, value;
  ExtrasArena* arena;
};

// A choice and a list's value are plain objects, as Node's validateObject
// takes them: not null, an array or a function.
bool IsEntry(Napi::Value value) {
  return value.Type() == napi_object && !value.IsArray();
}

// A copy in the arena of the string field `name` of an entry; null when it
// is missing or not a string (raised), or could not be copied.
const char* ReadTextField(Napi::Object entry, const EntryPath& at,
                          Napi::String name, const char* field,
                          ExtrasArena* arena, Napi::Value* outGiven) {
  Napi::Env env = entry.Env();
  Napi::Value value = entry.Get(name);
  if (env.IsExceptionPending()) return nullptr;
  if (!value.IsString()) {
    RaiseInvalidType(env, at.Of(field), "of type string", value);
    return nullptr;
  }
  *outGiven = value;
  const char* text = ArenaCopyString(env, arena, value);
  return env.IsExceptionPending() ? nullptr : text;
}

// The id of entries[index]: a text that is not empty and that no entry
// before it has, as the backend sees them (cut at U+0000).
template <class Entry>
bool ReadId(Napi::Object object, const EntryPath& at,
            const ChoiceReader& reader, Entry* entries, uint32_t index) {
  Napi::Value given;
  const char* id =
      ReadTextField(object, at, reader.id, "id", reader.arena, &given);
  if (id == nullptr) return false;
  entries[index].id = id;
  const char* problem = id[0] == '\0' ? "a non-empty string" : nullptr;
  for (uint32_t k = 0; k < index && problem == nullptr; ++k) {
    if (strcmp(entries[k].id, id) == 0) problem = "unique";
  }
  if (problem != nullptr) {
    RaiseInvalidValue(object.Env(), at.Of("id"), problem,
                      InspectString(given.As<Napi::String>().Utf8Value()));
    return false;
  }
  return true;
}

template <class Entry>
bool ReadLabel(Napi::Object object, const EntryPath& at,
               const ChoiceReader& reader, Entry* entry) {
  Napi::Value given;
  entry->label =
      ReadTextField(object, at, reader.label, "label", reader.arena, &given);
  return entry->label != nullptr;
}

// A list's values: 1 to kMaxChoiceValues entries, each with its id and
// label, the ids unique within the list.
bool ReadValues(Napi::Value values, uint32_t choiceIndex,
                const ChoiceReader& reader, DialogChoice* choice) {
  Napi::Env env = values.Env();
  EntryPath list{choiceIndex};
  if (!values.IsArray()) {
    RaiseInvalidType(env, list.Of("values"), "an instance of Array", values);
    return false;
  }
  Napi::Array array = values.As<Napi::Array>();
  uint32_t length = array.Length();
  if (env.IsExceptionPending()) return false;
  if (length < 1 || length > kMaxChoiceValues) {
    RaiseOutOfRange(env, list.Of("values.length"),
                    ">= 1 && <= " + std::to_string(kMaxChoiceValues),
                    std::to_string(length));
    return false;
  }
  DialogChoiceItem* items =
      NewArray<DialogChoiceItem>(env, reader.arena, length);
  if (items == nullptr) return false;
  choice->items = items;
  choice->itemCount = length;
  for (uint32_t j = 0; j < length; ++j) {
    EntryPath at{choiceIndex, j};
    Napi::Value element = array.Get(j);
    if (env.IsExceptionPending()) return false;
    if (!IsEntry(element)) {
      RaiseInvalidType(env, at.Of(nullptr), "of type object", element);
      return false;
    }
    Napi::Object entry = element.As<Napi::Object>();
    if (!ReadId(entry, at, reader, items, j) ||
        !ReadLabel(entry, at, reader, &items[j])) {
      return false;
    }
  }
  return true;
}

// The index of the list's value whose id is `value`'s text, or
// kMaxChoiceValues when there is none (or the text could not be copied).
uint32_t FindValue(Napi::Value value, const ChoiceReader& reader,
                   const DialogChoice& choice) {
  const char* id = ArenaCopyString(value.Env(), reader.arena, value);
  if (id == nullptr) return kMaxChoiceValues;
  uint32_t found = kMaxChoiceValues;
  for (uint32_t j = 0; j < choice.itemCount && found == kMaxChoiceValues; ++j) {
    if (strcmp(choice.items[j].id, id) == 0) found = j;
  }
  return found;
}

// The choice's initial state, in the form of DialogChoice.initial: a check
// box's boolean (default false), a list's value by its id (default the
// first).
bool ReadInitial(Napi::Object entry, const EntryPath& at,
                 const ChoiceReader& reader, DialogChoice* choice) {
  Napi::Env env = entry.Env();
  Napi::Value value = entry.Get(reader.value);
  if (env.IsExceptionPending()) return false;
  choice->initial = 0;
  if (value.IsUndefined()) return true;
  if (choice->itemCount == 0) {
    if (!value.IsBoolean()) {
      RaiseInvalidType(env, at.Of("value"), "of type boolean", value);
      return false;
    }
    choice->initial = value.As<Napi::Boolean>().Value() ? 1 : 0;
    return true;
  }
  if (!value.IsString()) {
    RaiseInvalidType(env, at.Of("value"), "of type string", value);
    return false;
  }
  uint32_t index = FindValue(value, reader, *choice);
  if (env.IsExceptionPending()) return false;
  if (index == kMaxChoiceValues) {
    RaiseInvalidValue(env, at.Of("value"), "the id of one of its values",
                      InspectString(value.As<Napi::String>().Utf8Value()));
    return false;
  }
  choice->initial = index;
  return true;
}

// choices[index]: its id (unique among the choices), its label, its values
// when it is a list, and its initial value.
bool ReadChoice(Napi::Value element, const ChoiceReader& reader,
                DialogChoice* choices, uint32_t index) {
  Napi::Env env = element.Env();
  EntryPath at{index};
  if (!IsEntry(element)) {
    RaiseInvalidType(env, at.Of(nullptr), "of type object", element);
    return false;
  }
  Napi::Object entry = element.As<Napi::Object>();
  DialogChoice* choice = &choices[index];
  if (!ReadId(entry, at, reader, choices, index) ||
      !ReadLabel(entry, at, reader, choice)) {
    return false;
  }
  Napi::Value values = entry.Get(reader.values);
  if (env.IsExceptionPending()) return false;
  if (!values.IsUndefined() && !ReadValues(values, index, reader, choice)) {
    return false;
  }
  return ReadInitial(entry, at, reader, choice);
}

}  // namespace

bool ReadChoices(Napi::Object options, ExtrasArena* arena, DialogExtras* extras,
                 DialogDetails* details) {
  Napi::Env env = options.Env();
  Napi::Value value = options.Get("choices");
  if (env.IsExceptionPending() || value.IsUndefined()) return false;
  if (!value.IsArray()) {
    RaiseInvalidType(env, "choices", "an instance of Array", value);
    return true;
  }
  Napi::Array array = value.As<Napi::Array>();
  uint32_t length = array.Length();
  if (env.IsExceptionPending()) return true;
  if (length > kMaxChoices) {
    RaiseOutOfRange(env, "choices.length", "<= " + std::to_string(kMaxChoices),
                    std::to_string(length));
    return true;
  }
  if (length == 0) return true;
  DialogChoice* choices = NewArray<DialogChoice>(env, arena, length);
  if (choices == nullptr) return true;
  extras->choices = choices;
  extras->choiceCount = length;
  uint32_t* values = NewArray<uint32_t>(env, arena, length);
  if (values == nullptr) return true;
  details->choiceValues = values;
  ChoiceReader reader(env, arena);
  if (env.IsExceptionPending()) return true;
  for (uint32_t i = 0; i < length; ++i) {
    Napi::Value element = array.Get(i);
    if (env.IsExceptionPending() || !ReadChoice(element, reader, choices, i)) {
      return true;
    }
    values[i] = choices[i].initial;
  }
  return true;
}
