// Reading a script call's arguments into option records.
//
// Every Node-API call here may fail; a failure raises through the binding's
// error path and reading goes on with an empty value, so every position is
// read and the first exception of the call is the one its caller sees.

#include "options.h"

#include <new>

#include "binding_heap.h"
#include "errors.h"

namespace {

napi_value GetNamedProperty(napi_env env, napi_value object, const char* key) {
  napi_value value = nullptr;
  if (RaiseIfFailed(env, napi_get_named_property(env, object, key, &value))) {
    return nullptr;
  }
  return value;
}

void ReleaseFilters(const FilterItem* items, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    BindingFree(items[i].name);
    BindingFree(items[i].spec);
  }
  BindingFree(items);
}

// A record with every text absent and no owner window.
template <class Record>
Record* NewRecord() {
  void* block = BindingAlloc(sizeof(Record));
  return block == nullptr ? nullptr : new (block) Record{};
}

// The filters at position 0 first, then the record with its handle, which
// owns the list from then on. Null when the record could not be allocated.
template <class Record>
OptionsHandle<Record> NewRecordWithFilters(
    const Napi::CallbackInfo& info,
    typename OptionsHandle<Record>::Release release) {
  FilterList filters = ReadFilterList(info[0]);
  Record* record = NewRecord<Record>();
  if (record == nullptr) {
    ReleaseFilters(filters.items, filters.count);
    RaiseOutOfMemory(info.Env());
    return {};
  }
  record->filterList = filters.items;
  record->filterCount = filters.count;
  return OptionsHandle<Record>(record, release);
}

}  // namespace

const char* CopyString(napi_env env, napi_value value) {
  size_t length = 0;
  bool readable = !RaiseIfFailed(
      env, napi_get_value_string_utf8(env, value, nullptr, 0, &length));
  if (!readable) length = 0;
  char* text = static_cast<char*>(BindingAlloc(length + 1));
  if (text == nullptr) {
    RaiseOutOfMemory(Napi::Env(env));
    return nullptr;
  }
  size_t copied = 0;
  if (readable) {
    RaiseIfFailed(
        env, napi_get_value_string_utf8(env, value, text, length + 1, &copied));
  }
  // A string holding U+0000 is thus cut there for every reader of the text.
  text[copied] = '\0';
  return text;
}

const char* ReadText(const Napi::CallbackInfo& info, size_t position) {
  Napi::Value value = info[position];  // undefined past the last argument
  if (value.IsUndefined()) return nullptr;
  return CopyString(info.Env(), value);
}

FilterList ReadFilterList(Napi::Value filters) {
  napi_env env = filters.Env();
  FilterList list = {nullptr, 0};
  uint32_t length = 0;
  if (RaiseIfFailed(env, napi_get_array_length(env, filters, &length))) {
    return list;
  }
  if (length == 0) return list;

  list.items = static_cast<FilterItem*>(
      BindingAlloc(static_cast<size_t>(length) * sizeof(FilterItem)));
  if (list.items == nullptr) {
    RaiseOutOfMemory(filters.Env());
    return list;
  }
  list.count = length;
  for (uint32_t i = 0; i < length; ++i) list.items[i] = FilterItem{};

  // Reads may run script code (getters, proxies): per element they are made
  // in exactly this order, element, name, extensions; the conversions after
  // them run none.
  for (uint32_t i = 0; i < length; ++i) {
    napi_value element = nullptr;
    if (RaiseIfFailed(env, napi_get_element(env, filters, i, &element))) {
      element = nullptr;
    }
    napi_value name = GetNamedProperty(env, element, "name");
    napi_value extensions = GetNamedProperty(env, element, "extensions");
    list.items[i].name = CopyString(env, name);
    list.items[i].spec = CopyString(env, extensions);
  }
  return list;
}

OptionsHandle<OpenFileOptions> ReadOpenFileOptions(
    const Napi::CallbackInfo& info) {
  OptionsHandle<OpenFileOptions> handle =
      NewRecordWithFilters<OpenFileOptions>(info, ReleaseOpenFileOptions);
  if (OpenFileOptions* record = handle.get()) {
    record->defaultPath = ReadText(info, 1);
    record->title = ReadText(info, 2);
    record->acceptLabel = ReadText(info, 3);
    record->cancelLabel = ReadText(info, 4);
  }
  return handle;
}

OptionsHandle<FolderOptions> ReadFolderOptions(const Napi::CallbackInfo& info) {
  FolderOptions* record = NewRecord<FolderOptions>();
  if (record == nullptr) {
    RaiseOutOfMemory(info.Env());
    return {};
  }
  OptionsHandle<FolderOptions> handle(record, ReleaseFolderOptions);
  record->defaultPath = ReadText(info, 0);
  record->title = ReadText(info, 1);
  record->acceptLabel = ReadText(info, 2);
  record->cancelLabel = ReadText(info, 3);
  return handle;
}

OptionsHandle<SaveFileOptions> ReadSaveFileOptions(
    const Napi::CallbackInfo& info) {
  OptionsHandle<SaveFileOptions> handle =
      NewRecordWithFilters<SaveFileOptions>(info, ReleaseSaveFileOptions);
  if (SaveFileOptions* record = handle.get()) {
    record->defaultPath = ReadText(info, 1);
    record->defaultName = ReadText(info, 2);
    record->title = ReadText(info, 3);
    record->acceptLabel = ReadText(info, 4);
    record->cancelLabel = ReadText(info, 5);
  }
  return handle;
}

void ReleaseOwner(const WindowHandle& owner) {
  if (owner.kind == 2) BindingFree(owner.handle);
}

void ReleaseOpenFileOptions(OpenFileOptions* record) {
  ReleaseOwner(record->parentWindow);
  ReleaseFilters(record->filterList, record->filterCount);
  BindingFree(record->defaultPath);
  BindingFree(record->title);
  BindingFree(record->acceptLabel);
  BindingFree(record->cancelLabel);
  BindingFree(record);
}

void ReleaseFolderOptions(FolderOptions* record) {
  ReleaseOwner(record->parentWindow);
  BindingFree(record->defaultPath);
  BindingFree(record->title);
  BindingFree(record->acceptLabel);
  BindingFree(record->cancelLabel);
  BindingFree(record);
}

void ReleaseSaveFileOptions(SaveFileOptions* record) {
  ReleaseOwner(record->parentWindow);
  ReleaseFilters(record->filterList, record->filterCount);
  BindingFree(record->defaultPath);
  BindingFree(record->defaultName);
  BindingFree(record->title);
  BindingFree(record->acceptLabel);
  BindingFree(record->cancelLabel);
  BindingFree(record);
}
