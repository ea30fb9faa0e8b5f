// Reading the Request's Response signal into the chosen paths.

#include <string.h>

#include <initializer_list>

#include "pkr_portal_call.h"
#include "pkr_portal_messages.h"

namespace msg = pkr_portal_messages;

namespace {

// Finds the variant of `key` in an a{sv} at `dict`; false when absent.
bool FindOption(const PortalDbus& dbus, DBusMessageIter* dict, const char* key,
                DBusMessageIter* outValue) {
  // The iterator at `dict` is only read here, never advanced, so the caller can search the same
  // results again for another key.
  DBusMessageIter entries;
  dbus.dbus_message_iter_recurse(dict, &entries);
  while (dbus.dbus_message_iter_get_arg_type(&entries) ==
         DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus.dbus_message_iter_recurse(&entries, &entry);
    const char* name = nullptr;
    // The signature check in PKRi_ReadResponse guarantees a string key followed by a variant in
    // each entry, so neither is checked here. `name` points into the message and is not freed.
    dbus.dbus_message_iter_get_basic(&entry, &name);
    if (strcmp(name, key) == 0) {
      dbus.dbus_message_iter_next(&entry);
      // Recursing into the variant leaves outValue on the value inside it. Its type is whatever
      // the sender put there, so callers must check it before reading.
      dbus.dbus_message_iter_recurse(&entry, outValue);
      return true;
    }
    dbus.dbus_message_iter_next(&entries);
  }
  return false;
}

// Decodes every string of the "as" at `uris` into `list`.
DialogResult ReadUris(const PortalDbus& dbus, DBusMessageIter* uris,
                      PathSetHandle* list) {
  uint32_t count = 0;
  DBusMessageIter item;
  dbus.dbus_message_iter_recurse(uris, &item);
  while (dbus.dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING) {
    ++count;
    dbus.dbus_message_iter_next(&item);
  }
  // An empty array leaves `paths` null and `count` 0 without allocating; whether that is
  // acceptable is decided by the caller.
  if (count == 0) return Chosen;
  list->paths = static_cast<char**>(PKRi_Malloc(count * sizeof(char*)));
  if (list->paths == nullptr) return Failed;
  // The counting pass left `item` at the end of the array, so the second pass has to recurse again
  // to start from the first string.
  dbus.dbus_message_iter_recurse(uris, &item);
  for (uint32_t i = 0; i < count; ++i) {
    const char* uri = nullptr;
    dbus.dbus_message_iter_get_basic(&item, &uri);
    if (PKRi_FileUriToPath(uri, &list->paths[i]) != Chosen) return Failed;
    // The count rises only after its slot is filled, because the block starts uninitialised. If
    // the third of five URIs fails, count is 2 and the caller's cleanup sees two valid paths, not
    // the unwritten slots.
    ++list->count;
    dbus.dbus_message_iter_next(&item);
  }
  return Chosen;
}

// Whether the fields of the struct at `iter` are of `types`, in order, and
// no more.
bool HasFields(const PortalDbus& dbus, DBusMessageIter* iter,
               std::initializer_list<int> types) {
  if (dbus.dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT)
    return false;
  DBusMessageIter fields;
  dbus.dbus_message_iter_recurse(iter, &fields);
  for (int type : types) {
    // Past the last field the type reads as DBUS_TYPE_INVALID, so a struct that is too short fails
    // here too: for {UINT32, STRING}, (u) fails at the second type, while (usu) passes the loop
    // and fails the final test.
    if (dbus.dbus_message_iter_get_arg_type(&fields) != type) return false;
    dbus.dbus_message_iter_next(&fields);
  }
  return dbus.dbus_message_iter_get_arg_type(&fields) == DBUS_TYPE_INVALID;
}

// The "current_filter" (sa(us)) at `value` as the index of the dialog's
// filter it is. Another shape is left out.
DialogResult ReadCurrentFilter(const PortalDbus& dbus, DBusMessageIter* value,
                               const LinuxDialog& dialog, LinuxChosen* chosen) {
  if (!HasFields(dbus, value, {DBUS_TYPE_STRING, DBUS_TYPE_ARRAY}))
    return Chosen;
  DBusMessageIter fields;
  dbus.dbus_message_iter_recurse(value, &fields);
  const char* name = nullptr;
  dbus.dbus_message_iter_get_basic(&fields, &name);
  dbus.dbus_message_iter_next(&fields);
  // An array knows its element type from the signature even when it is empty, so a filter without
  // patterns passes and goes on with a count of 0.
  if (dbus.dbus_message_iter_get_element_type(&fields) != DBUS_TYPE_STRUCT)
    return Chosen;
  uint32_t count = 0;
  DBusMessageIter item;
  dbus.dbus_message_iter_recurse(&fields, &item);
  // This pass checks every item's shape as it counts, so the early return happens before anything
  // is allocated and the second pass can read fields unchecked.
  for (; dbus.dbus_message_iter_get_arg_type(&item) != DBUS_TYPE_INVALID;
       ++count) {
    if (!HasFields(dbus, &item, {DBUS_TYPE_UINT32, DBUS_TYPE_STRING}))
      return Chosen;
    dbus.dbus_message_iter_next(&item);
  }
  PortalPattern* patterns = nullptr;
  if (count > 0) {
    patterns =
        static_cast<PortalPattern*>(PKRi_Malloc(count * sizeof *patterns));
    if (patterns == nullptr) return Failed;
  }
  dbus.dbus_message_iter_recurse(&fields, &item);
  for (uint32_t i = 0; i < count; ++i) {
    DBusMessageIter pattern;
    dbus.dbus_message_iter_recurse(&item, &pattern);
    dbus_uint32_t kind = 0;
    dbus.dbus_message_iter_get_basic(&pattern, &kind);
    dbus.dbus_message_iter_next(&pattern);
    patterns[i].kind = kind;
    // The text stays the message's own, as does `name`; only the pattern array is allocated here,
    // so only it is freed below.
    dbus.dbus_message_iter_get_basic(&pattern, &patterns[i].text);
    dbus.dbus_message_iter_next(&item);
  }
  PortalFilter filter{name, patterns, count};
  uint32_t index = PKR_NO_FILTER_INDEX;
  DialogResult result = PKRi_PortalFilterIndex(dialog, filter, &index);
  if (patterns != nullptr) PKRi_Free(patterns);
  if (result == Chosen) chosen->filterIndex = index;
  return result;
}

// The "choices" a(ss) at `value`, (id, value) each, in their order (for an
// id given twice, the last that is valid counts). Another shape is left
// out.
DialogResult ReadChoices(const PortalDbus& dbus, DBusMessageIter* value,
                         const DialogExtras& extras, LinuxChosen* chosen) {
  if (dbus.dbus_message_iter_get_arg_type(value) != DBUS_TYPE_ARRAY ||
      dbus.dbus_message_iter_get_element_type(value) != DBUS_TYPE_STRUCT) {
    return Chosen;
  }
  DBusMessageIter item;
  dbus.dbus_message_iter_recurse(value, &item);
  // All elements of a D-Bus array share one type, so a wrong shape shows at the first item, before
  // any value is stored.
  for (; dbus.dbus_message_iter_get_arg_type(&item) != DBUS_TYPE_INVALID;
       dbus.dbus_message_iter_next(&item)) {
    if (!HasFields(dbus, &item, {DBUS_TYPE_STRING, DBUS_TYPE_STRING}))
      return Chosen;
    DBusMessageIter fields;
    dbus.dbus_message_iter_recurse(&item, &fields);
    const char* id = nullptr;
    const char* state = nullptr;
    dbus.dbus_message_iter_get_basic(&fields, &id);
    dbus.dbus_message_iter_next(&fields);
    dbus.dbus_message_iter_get_basic(&fields, &state);
    if (PKRi_PortalChoiceValue(extras, id, state, chosen) != Chosen)
      return Failed;
  }
  return Chosen;
}

// What the results tell of the user's choice besides the paths, into a
// copy of dialog.chosen that replaces it only once all of it was read: the
// dialog's is written on Chosen alone.
DialogResult ReadChosen(const PortalDbus& dbus, DBusMessageIter* results,
                        const LinuxDialog& dialog) {
  const DialogExtras* extras = dialog.extras;
  // Zero here switches off all handling of choices: no copy is made and "choices" is not looked
  // up. Above zero, it also proves `extras` non-null for the dereference below.
  uint32_t choiceCount =
      extras != nullptr && dialog.chosen->choiceValues != nullptr
          ? extras->choiceCount
          : 0;
  LinuxChosen read{dialog.chosen->filterIndex, nullptr};
  if (choiceCount > 0) {
    read.choiceValues = static_cast<uint32_t*>(
        PKRi_Malloc(choiceCount * sizeof *read.choiceValues));
    if (read.choiceValues == nullptr) return Failed;
    // Starting from the present values means that a choice the response does not mention keeps the
    // value it had; filterIndex is carried over the same way.
    memcpy(read.choiceValues, dialog.chosen->choiceValues,
           choiceCount * sizeof *read.choiceValues);
  }
  DialogResult result = Chosen;
  DBusMessageIter value;
  if (FindOption(dbus, results, "current_filter", &value))
    result = ReadCurrentFilter(dbus, &value, dialog, &read);
  if (result == Chosen && choiceCount > 0 &&
      FindOption(dbus, results, "choices", &value)) {
    result = ReadChoices(dbus, &value, *extras, &read);
  }
  if (result == Chosen) {
    dialog.chosen->filterIndex = read.filterIndex;
    if (choiceCount > 0) {
      memcpy(dialog.chosen->choiceValues, read.choiceValues,
             choiceCount * sizeof *read.choiceValues);
    }
  }
  if (read.choiceValues != nullptr) PKRi_Free(read.choiceValues);
  return result;
}

}  // namespace

// Checks the signature, then the response code, then decodes the paths and the other details.
// outPaths is written only on Chosen, and the caller then owns the list.
DialogResult PKRi_ReadResponse(const PortalDbus& dbus, DBusMessage* response,
                               const LinuxDialog& dialog,
                               PathSetHandle* outPaths) {
  // This fixes the outer layout: a UINT32 code, then a dictionary from strings to variants. The
  // unchecked reads below and in FindOption depend on it.
  if (!dbus.dbus_message_has_signature(response, "ua{sv}"))
    return PKRi_Fail(msg::kResponseUnreadable);
  DBusMessageIter args;
  dbus.dbus_message_iter_init(response, &args);
  dbus_uint32_t code = 0;
  dbus.dbus_message_iter_get_basic(&args, &code);
  // 1: the user cancelled; 2: the dialog ended another way (Escape, for one).
  if (code == 1 || code == 2) return Cancelled;
  if (code != 0) return PKRi_Fail(msg::kResponseUnreadable);

  dbus.dbus_message_iter_next(&args);
  DBusMessageIter uris;
  // The order matters: `uris` is set only if the key was found, and an element type may be asked
  // only of an array.
  if (!FindOption(dbus, &args, "uris", &uris) ||
      dbus.dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_ARRAY ||
      dbus.dbus_message_iter_get_element_type(&uris) != DBUS_TYPE_STRING) {
    return PKRi_Fail(msg::kResponseUnreadable);
  }
  PathSetHandle list{};
  DialogResult result = ReadUris(dbus, &uris, &list);
  // A single-choice dialog must yield exactly one path, so zero or two are both rejected. With
  // `multiple` set, any number passes, including none.
  if (result == Chosen && !dialog.multiple && list.count != 1)
    result = PKRi_Fail(msg::kResponseUnreadable);
  // This comes last because it writes to dialog.chosen: nothing after it can fail, so the details
  // and the paths are delivered together or not at all.
  if (result == Chosen && dialog.chosen != nullptr)
    result = ReadChosen(dbus, &args, dialog);
  if (result != Chosen) {
    // The list is still local here, so the paths decoded before the failure are freed and outPaths
    // stays untouched.
    PKRi_FreePathList(&list);
    return result;
  }
  *outPaths = list;
  return Chosen;
}
