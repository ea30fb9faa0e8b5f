// What every backend shares about file-type filters: the walk over a
// FilterItem's spec, "png,jpg", and the name of the entry that every dialog
// adds after the caller's filters.
#ifndef PKR_FILTERS_H_
#define PKR_FILTERS_H_

#include <stddef.h>

// The name of the filter that matches every file, last in every dialog's
// list. A macro, so that the Windows backend can make it a UTF-16 literal.
#define PKRI_ALL_FILES_NAME "All files"

// The extensions of a spec, one after another: each is the text up to the
// next comma, empty ones included, so that a spec with n commas has n + 1
// extensions. Nothing is trimmed or checked. Char is char (UTF-8) or the
// backend's UTF-16 unit.
template <typename Char>
class FilterSpecWalk {
 public:
  // A null spec has no extensions at all.
  explicit FilterSpecWalk(const Char* spec) : next_(spec) {}

  // The next extension, not terminated; false once every one was given.
  bool Next(const Char** extension, size_t* length) {
    if (next_ == nullptr) return false;
    const Char* end = next_;
    while (*end != 0 && *end != static_cast<Char>(',')) ++end;
    *extension = next_;
    *length = static_cast<size_t>(end - next_);
    next_ = *end == 0 ? nullptr : end + 1;
    return true;
  }

 private:
  const Char* next_;
};

#endif  // PKR_FILTERS_H_
