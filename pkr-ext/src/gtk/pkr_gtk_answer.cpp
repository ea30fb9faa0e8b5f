// Reading what the GTK chooser program writes: its first record, then its
// answer. Every byte of it is checked; anything but the records it may
// write, in their order and nothing after, is an unreadable answer.

#include <string.h>

#include "pkr_gtk_internal.h"
#include "pkr_gtk_messages.h"
#include "pkr_gtk_protocol.h"
#include "pkr_linux_paths.h"
#include "pkr_utf8.h"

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

// True when `field` is `text` as the request carried it (well-formed
// UTF-8); false, and *ok false (recorded), when out of memory.
bool IsSent(const char* field, size_t length, const char* text, bool* ok) {
  if (PKRi_IsUtf8(text, strlen(text))) return Is(field, length, text);
  LinuxText sent{};
  *ok = PKRi_AppendWellFormedUtf8(&sent, text);
  bool same = *ok && Is(field, length, sent.data);
  PKRi_TextFree(&sent);
  return same;
}

// What the user chose besides the paths, read before anything is written.
struct Details {
  uint32_t filterIndex;
  uint32_t* choiceValues;  // kUnseen until its record has come
};

constexpr uint32_t kUnseen = 0xFFFFFFFFu;

// A choice's value in the form of DialogChoice.initial, or kUnseen when it
// is not one of the choice's.
uint32_t ValueOf(const DialogChoice& choice, const char* field, size_t length,
                 bool* ok) {
  if (choice.itemCount == 0) {
    if (Is(field, length, PKR_GTK_CHECKED)) return 1;
    return Is(field, length, PKR_GTK_UNCHECKED) ? 0 : kUnseen;
  }
  for (uint32_t i = 0; *ok && i < choice.itemCount; ++i) {
    if (IsSent(field, length, choice.items[i].id, ok)) return i;
  }
  return kUnseen;
}

// The details records that follow the paths when the request asked for
// them: the filter, then each choice once. Failed with the fault's own
// message.
DialogResult ReadDetails(Fields* fields, const LinuxDialog& dialog,
                         Details* details) {
  const char* field;
  size_t length;
  uint32_t index = 0;
  if (!fields->Next(&field, &length) ||
      !Is(field, length, PKR_GTK_WORD_FILTER) ||
      !fields->Next(&field, &length)) {
    return PKRi_Fail(msg::kAnswerUnreadable);
  }
  // The program's filters are the caller's and "All files" last.
  uint32_t filters = dialog.directory ? 0 : dialog.filterCount + 1;
  if (Is(field, length, PKR_GTK_NO_FILTER)) {
    details->filterIndex = PKR_NO_FILTER_INDEX;
  } else if (ReadCount(field, length, &index) && index < filters) {
    details->filterIndex =
        index < dialog.filterCount ? index : PKR_NO_FILTER_INDEX;
  } else {
    return PKRi_Fail(msg::kBadFilter);
  }
  const DialogExtras* extras = dialog.extras;
  uint32_t count = extras != nullptr ? extras->choiceCount : 0;
  for (uint32_t i = 0; i < count; ++i) details->choiceValues[i] = kUnseen;
  while (!fields->AtEnd()) {
    const char* id;
    size_t idLength;
    if (!fields->Next(&field, &length) ||
        !Is(field, length, PKR_GTK_WORD_CHOICE) ||
        !fields->Next(&id, &idLength) || !fields->Next(&field, &length)) {
      return PKRi_Fail(msg::kAnswerUnreadable);
    }
    bool ok = true;
    uint32_t which = 0;
    while (which < count &&
           !IsSent(id, idLength, extras->choices[which].id, &ok)) {
      if (!ok) return Failed;
      ++which;
    }
    if (which == count) return PKRi_Fail(msg::kUnknownChoice);
    if (details->choiceValues[which] != kUnseen) {
      return PKRi_Fail(msg::kRepeatedChoice);
    }
    uint32_t value = ValueOf(extras->choices[which], field, length, &ok);
    if (!ok) return Failed;
    if (value == kUnseen) return PKRi_Fail(msg::kBadChoiceValue);
    details->choiceValues[which] = value;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (details->choiceValues[i] == kUnseen) {
      return PKRi_Fail(msg::kMissingChoice);
    }
  }
  return Chosen;
}

// The paths of a "chosen" record, the details when they were asked for,
// then the end of the output.
DialogResult ReadChosen(Fields* fields, const LinuxDialog& dialog,
                        PathSetHandle* outPaths) {
  bool multiple = dialog.multiple && dialog.method == kOpenFile;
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
  LinuxChosen* chosen = dialog.chosen;
  uint32_t choiceCount =
      dialog.extras != nullptr ? dialog.extras->choiceCount : 0;
  Details details{PKR_NO_FILTER_INDEX, nullptr};
  if (chosen != nullptr && choiceCount > 0) {
    details.choiceValues =
        static_cast<uint32_t*>(PKRi_Malloc(choiceCount * sizeof(uint32_t)));
    if (details.choiceValues == nullptr) return Failed;
  }
  DialogResult read = Chosen;
  if (chosen != nullptr) read = ReadDetails(&check, dialog, &details);
  if (read == Chosen && !check.AtEnd()) {
    read = PKRi_Fail(msg::kAnswerUnreadable);
  }
  if (read == Chosen && firstNotUtf8 != nullptr) {
    read = PKRi_Fail(msg::kNotUtf8);
  }
  PathSetHandle list{};
  if (read == Chosen && count > 0) {
    list.paths = static_cast<char**>(PKRi_Malloc(count * sizeof(char*)));
    if (list.paths == nullptr) read = Failed;
  }
  for (uint32_t i = 0; read == Chosen && i < count; ++i) {
    fields->Next(&field, &length);
    list.paths[i] = PKRi_CopyBytes(field, length);
    if (list.paths[i] == nullptr) {
      PKRi_FreePathList(&list);
      read = Failed;
    } else {
      list.count = i + 1;
    }
  }
  if (read == Chosen) {
    *outPaths = list;
    if (chosen != nullptr) {
      chosen->filterIndex = details.filterIndex;
      if (choiceCount > 0) {
        memcpy(chosen->choiceValues, details.choiceValues,
               choiceCount * sizeof(uint32_t));
      }
    }
  }
  if (details.choiceValues != nullptr) PKRi_Free(details.choiceValues);
  return read;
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

DialogResult PKRi_ReadGtkAnswer(const char* bytes, size_t length,
                                const LinuxDialog& dialog,
                                PathSetHandle* outPaths) {
  if (length == 0) return PKRi_Fail(msg::kEndedEarly);
  Fields fields(bytes, length);
  const char* word;
  size_t wordLength;
  if (!fields.Next(&word, &wordLength)) {
    return PKRi_Fail(msg::kAnswerUnreadable);
  }
  if (Is(word, wordLength, PKR_GTK_WORD_CHOSEN)) {
    return ReadChosen(&fields, dialog, outPaths);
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
