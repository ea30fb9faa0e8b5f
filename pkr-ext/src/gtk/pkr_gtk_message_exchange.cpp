// What the module and its GTK program say to each other for a message box:
// the request, and the strict reading of the answer that follows `ready`.

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "pkr_gtk_internal.h"
#include "pkr_gtk_messages.h"
#include "pkr_gtk_protocol.h"
#include "pkr_linux_owner.h"

namespace msg = pkr_gtk_messages;

// Writes a message box as a run of NUL-ended fields, each key followed by its value, and reads
// back the fields that answer it. The reader holds the answer to the options the request was built
// from, so both calls need the same ones: they decide whether a check box record must come and
// which button numbers exist. Appending stops at the first failure, and the result is written only
// after the whole answer has passed.
static_assert(PKR_GTK_MESSAGE_MAX_BUTTONS == PKR_MESSAGE_MAX_BUTTONS,
              "the program takes every box the interface does");

namespace {

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// The + 1 takes each string's own NUL along, so key "ab" with value "c" adds five bytes. The value
// goes out unchecked, which suits the protocol's words and decimal numbers; a caller's text goes
// through TextField.
bool BytesField(LinuxText* request, const char* key, const char* value) {
  return PKRi_TextAppend(request, key, strlen(key) + 1) &&
         PKRi_TextAppend(request, value, strlen(value) + 1);
}

bool TextField(LinuxText* request, const char* key, const char* value) {
  // The value may change length when made well-formed, so its NUL is added separately: the one
  // byte taken from "" is its terminator.
  return PKRi_TextAppend(request, key, strlen(key) + 1) &&
         PKRi_AppendWellFormedUtf8(request, value) &&
         PKRi_TextAppend(request, "", 1);
}

bool NumberField(LinuxText* request, const char* key, uintmax_t value) {
  // The largest 64-bit value has 20 digits, which fit here with the NUL.
  char decimal[24];
  snprintf(decimal, sizeof decimal, "%ju", value);
  return BytesField(request, key, decimal);
}

const char* TypeWord(uint32_t type) {
  switch (type) {
    case PKR_MESSAGE_INFO:
      return PKR_GTK_MESSAGE_INFO;
    case PKR_MESSAGE_WARNING:
      return PKR_GTK_MESSAGE_WARNING;
    case PKR_MESSAGE_ERROR:
      return PKR_GTK_MESSAGE_ERROR;
    case PKR_MESSAGE_QUESTION:
      return PKR_GTK_MESSAGE_QUESTION;
    // A type without a case of its own still sends a word, so the field is never left out.
    default:
      return PKR_GTK_MESSAGE_NONE;
  }
}

// The next NUL-ended field at *at; false when none is whole.
bool NextField(const char* bytes, size_t length, size_t* at, const char** field,
               size_t* fieldLength) {
  // After the last field *at equals length, and this test ends the reading before the subtraction
  // below could give a wrong size.
  if (*at >= length) return false;
  const char* start = bytes + *at;
  const char* end = static_cast<const char*>(memchr(start, '\0', length - *at));
  // An unfinished tail leaves *at where it was, so it is never passed over as read.
  if (end == nullptr) return false;
  *field = start;
  *fieldLength = static_cast<size_t>(end - start);
  *at += *fieldLength + 1;
  return true;
}

bool Is(const char* field, size_t length, const char* word) {
  return strlen(word) == length && memcmp(field, word, length) == 0;
}

// A position as the program writes it: decimal, no leading zero.
bool ReadIndex(const char* field, size_t length, uint32_t* index) {
  if (length == 0 || length > PKR_GTK_NUMBER_DIGITS) return false;
  // "0" passes but "07" does not, so each number has one spelling.
  if (field[0] == '0' && length > 1) return false;
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    value = value * 10 + static_cast<uint64_t>(field[i] - '0');
  }
  // 4294967295 is the largest value taken; a larger one is refused here instead of being cut to 32
  // bits.
  if (value > 0xFFFFFFFFu) return false;
  *index = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool PKRi_AppendGtkMessageRequest(LinuxText* request,
                                  const MessageBoxOptions& options) {
  bool ok =
      BytesField(request, PKR_GTK_KEY_VERSION, PKR_GTK_VERSION) &&
      BytesField(request, PKR_GTK_KEY_ACTION, PKR_GTK_ACTION_MESSAGE) &&
      BytesField(request, PKR_GTK_KEY_MESSAGE_TYPE, TypeWord(options.type)) &&
      TextField(request, PKR_GTK_KEY_TITLE,
                IsPresent(options.title)
                    ? options.title
                    : PKRi_DefaultMessageTitle(options.type)) &&
      TextField(request, PKR_GTK_KEY_MESSAGE,
                options.message != nullptr ? options.message : "");
  if (ok && IsPresent(options.detail)) {
    ok = TextField(request, PKR_GTK_KEY_DETAIL, options.detail);
  }
  // Buttons go out in array order because the answer names one by its position: 1 is the second
  // button sent.
  for (uint32_t i = 0; ok && i < options.buttonCount; ++i) {
    ok = TextField(request, PKR_GTK_KEY_BUTTON, options.buttons[i]);
  }
  ok = ok && NumberField(request, PKR_GTK_KEY_DEFAULT_ID, options.defaultId) &&
       NumberField(request, PKR_GTK_KEY_CANCEL_ID, options.cancelId);
  if (ok && IsPresent(options.checkboxLabel)) {
    // A cleared box adds no field for its state; only a checked one does.
    ok = TextField(request, PKR_GTK_KEY_CHECKBOX, options.checkboxLabel) &&
         (options.checkboxChecked == 0 ||
          BytesField(request, PKR_GTK_KEY_CHECKBOX_CHECKED, PKR_GTK_YES));
  }
  // An X11 window id, or a window its program exported on Wayland.
  uint32_t parent = PKRi_OwnerX11Window(options.parentWindow);
  if (ok && parent != 0) {
    ok = NumberField(request, PKR_GTK_KEY_PARENT, parent);
  }
  const char* exported = PKRi_OwnerWaylandHandle(options.parentWindow);
  if (ok && exported != nullptr) {
    ok = TextField(request, PKR_GTK_KEY_PARENT_WAYLAND, exported);
  }
  // A lone NUL where a key would stand ends the request. An empty value, such as that of a null
  // message, looks the same but follows its key.
  return ok && PKRi_TextAppend(request, "", 1);
}

DialogResult PKRi_ReadGtkMessageAnswer(const char* bytes, size_t length,
                                       const MessageBoxOptions& options,
                                       MessageBoxResult* outResult) {
  if (length == 0) return PKRi_Fail(msg::kEndedEarly);
  size_t at = 0;
  const char* field;
  size_t fieldLength;
  uint32_t response = 0;
  if (!NextField(bytes, length, &at, &field, &fieldLength) ||
      !Is(field, fieldLength, PKR_GTK_WORD_RESPONSE) ||
      !NextField(bytes, length, &at, &field, &fieldLength) ||
      !ReadIndex(field, fieldLength, &response)) {
    return PKRi_Fail(msg::kAnswerUnreadable);
  }
  // Without a check box this given state, reduced to 0 or 1, is what the result carries.
  uint32_t checked = options.checkboxChecked != 0 ? 1 : 0;
  if (IsPresent(options.checkboxLabel)) {
    if (!NextField(bytes, length, &at, &field, &fieldLength) ||
        !Is(field, fieldLength, PKR_GTK_WORD_CHECKBOX) ||
        !NextField(bytes, length, &at, &field, &fieldLength)) {
      return PKRi_Fail(msg::kAnswerUnreadable);
    }
    if (Is(field, fieldLength, PKR_GTK_CHECKED)) {
      checked = 1;
    } else if (Is(field, fieldLength, PKR_GTK_UNCHECKED)) {
      checked = 0;
    } else {
      return PKRi_Fail(msg::kAnswerUnreadable);
    }
  }
  // One byte too many fails the answer, as does a check box record for a box that has none.
  if (at != length) return PKRi_Fail(msg::kAnswerUnreadable);
  // With two buttons, 0 and 1 pass and 2 is refused. Coming after the shape checks, this message
  // is kept for well-formed answers.
  if (response >= options.buttonCount) return PKRi_Fail(msg::kBadResponse);
  *outResult = MessageBoxResult{response, checked};
  return Chosen;
}
