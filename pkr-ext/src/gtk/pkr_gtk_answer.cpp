// Reading what the GTK chooser program writes: its first record, then its
// answer. Every byte of it is checked; anything but the records it may
// write, in their order and nothing after, is an unreadable answer.

#include <string.h>

#include "pkr_gtk_internal.h"
#include "pkr_gtk_messages.h"
#include "pkr_gtk_protocol.h"
#include "pkr_linux_paths.h"

namespace msg = pkr_gtk_messages;

namespace {

// The NUL-ended fields of an output, one after another.
class Fields {
 public:
  Fields(const char* bytes, size_t length) : bytes_(bytes), length_(length) {}

  // The next whole field (its NUL not counted); false when no NUL ends
  // what is left, which *partial then holds.
  bool Next(const char** field, size_t* fieldLength) {
    const char* start = bytes_ + at_;
    size_t left = length_ - at_;
    const char* end = left > 0
                          ? static_cast<const char*>(memchr(start, '\0', left))
                          : nullptr;
    *field = start;
    if (end == nullptr) {
      *fieldLength = left;
      return false;
    }
    *fieldLength = static_cast<size_t>(end - start);
    at_ += *fieldLength + 1;
    return true;
  }

  size_t at() const { return at_; }
  bool AtEnd() const { return at_ == length_; }

 private:
  const char* bytes_;
  size_t length_;
  size_t at_ = 0;
};

bool Is(const char* field, size_t length, const char* word) {
  return strlen(word) == length && memcmp(field, word, length) == 0;
}

// True when the first `length` bytes of `word` are `field`'s.
bool Begins(const char* field, size_t length, const char* word) {
  return length == 0 ||
         (length <= strlen(word) && memcmp(field, word, length) == 0);
}

// The second field of an "unable" or "failed" record that the program may
// write first.
GtkStart ReadReason(Fields* fields, const char* const* reasons,
                    const GtkStart* starts, size_t count) {
  const char* field;
  size_t length;
  bool whole = fields->Next(&field, &length);
  for (size_t i = 0; i < count; ++i) {
    if (whole && Is(field, length, reasons[i])) return starts[i];
    if (!whole && Begins(field, length, reasons[i])) return kGtkStartIncomplete;
  }
  return kGtkStartUnreadable;
}

// A count as the program writes it: decimal, no leading zero, 32 bits.
bool ReadCount(const char* field, size_t length, uint32_t* count) {
  if (length == 0 || length > PKR_GTK_NUMBER_DIGITS) return false;
  if (field[0] == '0' && length > 1) return false;
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    value = value * 10 + static_cast<uint64_t>(field[i] - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  *count = static_cast<uint32_t>(value);
  return true;
}

// The paths of a "chosen" record, then the end of the output.
DialogResult ReadChosen(Fields* fields, bool multiple,
                        PathSetHandle* outPaths) {
  const char* field;
  size_t length;
  uint32_t count;
  if (!fields->Next(&field, &length) || !ReadCount(field, length, &count) ||
      (!multiple && count != 1)) {
    return PKRi_Fail(msg::kAnswerUnreadable);
  }
  // Every path is checked before one is copied; a path takes at least two
  // bytes, which bounds the count by the output before anything is
  // allocated for it.
  Fields check = *fields;
  const char* firstNotUtf8 = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (!check.Next(&field, &length)) return PKRi_Fail(msg::kAnswerUnreadable);
    ChosenPathCheck usable = PKRi_CheckChosenPath(field, length);
    if (usable == kPathNotLocal) return PKRi_Fail(msg::kAnswerUnreadable);
    if (usable == kPathNotUtf8 && firstNotUtf8 == nullptr) firstNotUtf8 = field;
  }
  if (!check.AtEnd()) return PKRi_Fail(msg::kAnswerUnreadable);
  if (firstNotUtf8 != nullptr) return PKRi_Fail(msg::kNotUtf8);
  PathSetHandle list{};
  if (count > 0) {
    list.paths = static_cast<char**>(PKRi_Malloc(count * sizeof(char*)));
    if (list.paths == nullptr) return Failed;
  }
  for (uint32_t i = 0; i < count; ++i) {
    fields->Next(&field, &length);
    list.paths[i] = PKRi_CopyBytes(field, length);
    if (list.paths[i] == nullptr) {
      PKRi_FreePathList(&list);
      return Failed;
    }
    list.count = i + 1;
  }
  *outPaths = list;
  return Chosen;
}

}  // namespace

GtkStart PKRi_ReadGtkStart(const char* bytes, size_t length,
                           size_t* recordLength) {
  static const char* const kUnableReasons[] = {PKR_GTK_UNABLE_NO_GTK,
                                               PKR_GTK_UNABLE_NO_DISPLAY};
  static const GtkStart kUnableStarts[] = {kGtkStartNoGtk, kGtkStartNoDisplay};
  static const char* const kFailedReasons[] = {PKR_GTK_FAILED_BAD_REQUEST};
  static const GtkStart kFailedStarts[] = {kGtkStartBadRequest};
  static const char* const kWords[] = {PKR_GTK_WORD_READY, PKR_GTK_WORD_UNABLE,
                                       PKR_GTK_WORD_FAILED};
  Fields fields(bytes, length);
  const char* word;
  size_t wordLength;
  if (!fields.Next(&word, &wordLength)) {
    for (const char* known : kWords) {
      if (Begins(word, wordLength, known)) return kGtkStartIncomplete;
    }
    return kGtkStartUnreadable;
  }
  if (Is(word, wordLength, PKR_GTK_WORD_READY)) {
    *recordLength = fields.at();
    return kGtkStartReady;
  }
  GtkStart start = kGtkStartUnreadable;
  if (Is(word, wordLength, PKR_GTK_WORD_UNABLE)) {
    start = ReadReason(&fields, kUnableReasons, kUnableStarts, 2);
  } else if (Is(word, wordLength, PKR_GTK_WORD_FAILED)) {
    start = ReadReason(&fields, kFailedReasons, kFailedStarts, 1);
  }
  *recordLength = fields.at();
  return start;
}

DialogResult PKRi_ReadGtkAnswer(const char* bytes, size_t length, bool multiple,
                                PathSetHandle* outPaths) {
  if (length == 0) return PKRi_Fail(msg::kEndedEarly);
  Fields fields(bytes, length);
  const char* word;
  size_t wordLength;
  if (!fields.Next(&word, &wordLength)) {
    return PKRi_Fail(msg::kAnswerUnreadable);
  }
  if (Is(word, wordLength, PKR_GTK_WORD_CHOSEN)) {
    return ReadChosen(&fields, multiple, outPaths);
  }
  if (Is(word, wordLength, PKR_GTK_WORD_CANCELLED)) {
    return fields.AtEnd() ? Cancelled : PKRi_Fail(msg::kAnswerUnreadable);
  }
  if (Is(word, wordLength, PKR_GTK_WORD_FAILED)) {
    const char* reason;
    size_t reasonLength;
    if (fields.Next(&reason, &reasonLength) && fields.AtEnd() &&
        Is(reason, reasonLength, PKR_GTK_FAILED_NOT_LOCAL)) {
      return PKRi_Fail(msg::kNotLocal);
    }
  }
  return PKRi_Fail(msg::kAnswerUnreadable);
}
