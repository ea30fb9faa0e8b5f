// Reading a script call's positional arguments into the backend's option
// records, and releasing those records.
#ifndef TESSALY_OPTIONS_H_
#define TESSALY_OPTIONS_H_

#include <napi.h>

#include <utility>

#include "pkr.h"

// An option record together with the release operation of its kind. It owns
// the record from the moment the record exists; an empty handle owns nothing.
template <class Record>
class OptionsHandle {
 public:
  using Release = void (*)(Record* record);

  OptionsHandle() = default;
  OptionsHandle(Record* record, Release release)
      : record_(record), release_(release) {}
  OptionsHandle(OptionsHandle&& other) noexcept
      : record_(std::exchange(other.record_, nullptr)),
        release_(other.release_) {}
  OptionsHandle& operator=(OptionsHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      record_ = std::exchange(other.record_, nullptr);
      release_ = other.release_;
    }
    return *this;
  }
  OptionsHandle(const OptionsHandle&) = delete;
  OptionsHandle& operator=(const OptionsHandle&) = delete;
  ~OptionsHandle() { Reset(); }

  Record* get() const { return record_; }
  bool empty() const { return record_ == nullptr; }

  void Reset() {
    if (record_ != nullptr) release_(std::exchange(record_, nullptr));
  }

 private:
  Record* record_ = nullptr;
  Release release_ = nullptr;
};

// A new block of the binding's heap holding a NUL-terminated UTF-8 copy of
// a string value. A value that cannot be read as a string raises and gives
// the empty text. Null, with "Out of memory." raised, only when the block
// itself could not be allocated.
const char* CopyString(napi_env env, napi_value value);

// The text at a position: an owned NUL-terminated UTF-8 copy, or null when
// the argument is undefined or missing. A value that is not a string raises
// the host's TypeError and reads as the empty text.
const char* ReadText(const Napi::CallbackInfo& info, size_t position);

struct FilterList {
  FilterItem* items;
  uint32_t count;
};
// The filters argument as a list of owned copies of each element's `name`
// and `extensions`; a value that is not an array raises an Error.
FilterList ReadFilterList(Napi::Value filters);

OptionsHandle<OpenFileOptions> ReadOpenFileOptions(
    const Napi::CallbackInfo& info);
OptionsHandle<FolderOptions> ReadFolderOptions(const Napi::CallbackInfo& info);
OptionsHandle<SaveFileOptions> ReadSaveFileOptions(
    const Napi::CallbackInfo& info);

// Frees a record's owner when it is a window identifier (kind 2), which is
// the record's own copy (see ApplyOwner).
void ReleaseOwner(const WindowHandle& owner);

void ReleaseOpenFileOptions(OpenFileOptions* record);
void ReleaseFolderOptions(FolderOptions* record);
void ReleaseSaveFileOptions(SaveFileOptions* record);

#endif  // TESSALY_OPTIONS_H_
