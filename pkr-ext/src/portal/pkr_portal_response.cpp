// Reading the Request's Response signal into the chosen paths.

#include <string.h>

#include "pkr_portal_call.h"
#include "pkr_portal_messages.h"

namespace msg = pkr_portal_messages;

namespace {

// Finds the variant of `key` in an a{sv} at `dict`; false when absent.
bool FindOption(const PortalDbus& dbus, DBusMessageIter* dict, const char* key,
                DBusMessageIter* outValue) {
  DBusMessageIter entries;
  dbus.dbus_message_iter_recurse(dict, &entries);
  while (dbus.dbus_message_iter_get_arg_type(&entries) ==
         DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus.dbus_message_iter_recurse(&entries, &entry);
    const char* name = nullptr;
    dbus.dbus_message_iter_get_basic(&entry, &name);
    if (strcmp(name, key) == 0) {
      dbus.dbus_message_iter_next(&entry);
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
  if (count == 0) return Chosen;
  list->paths = static_cast<char**>(PKRi_Malloc(count * sizeof(char*)));
  if (list->paths == nullptr) return Failed;
  dbus.dbus_message_iter_recurse(uris, &item);
  for (uint32_t i = 0; i < count; ++i) {
    const char* uri = nullptr;
    dbus.dbus_message_iter_get_basic(&item, &uri);
    if (PKRi_FileUriToPath(uri, &list->paths[i]) != Chosen) return Failed;
    ++list->count;
    dbus.dbus_message_iter_next(&item);
  }
  return Chosen;
}

}  // namespace

DialogResult PKRi_ReadResponse(const PortalDbus& dbus, DBusMessage* response,
                               bool single, PathSetHandle* outPaths) {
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
  if (!FindOption(dbus, &args, "uris", &uris) ||
      dbus.dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_ARRAY ||
      dbus.dbus_message_iter_get_element_type(&uris) != DBUS_TYPE_STRING) {
    return PKRi_Fail(msg::kResponseUnreadable);
  }
  PathSetHandle list{};
  DialogResult result = ReadUris(dbus, &uris, &list);
  if (result == Chosen && single && list.count != 1)
    result = PKRi_Fail(msg::kResponseUnreadable);
  if (result != Chosen) {
    PKRi_FreePathList(&list);
    return result;
  }
  *outPaths = list;
  return Chosen;
}
