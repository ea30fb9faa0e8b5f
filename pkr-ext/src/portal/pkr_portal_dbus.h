// The libdbus functions the portal backend uses, reached through a table
// filled at run time from libdbus-1.so.3. The module never links libdbus, so
// it loads on a machine without it; only the dialog calls then fail.
//
// <dbus/dbus.h> supplies the types and constants, and each entry's type is
// that of the declared function, so a call through the table is checked as a
// direct call would be.
#ifndef PKR_PORTAL_DBUS_H_
#define PKR_PORTAL_DBUS_H_

#include <dbus/dbus.h>

#define PKRI_DBUS_FUNCTIONS(X)              \
  X(dbus_threads_init_default)              \
  X(dbus_error_init)                        \
  X(dbus_error_free)                        \
  X(dbus_error_is_set)                      \
  X(dbus_connection_open_private)           \
  X(dbus_bus_register)                      \
  X(dbus_bus_get_unique_name)               \
  X(dbus_bus_add_match)                     \
  X(dbus_connection_set_exit_on_disconnect) \
  X(dbus_connection_get_unix_fd)            \
  X(dbus_connection_send)                   \
  X(dbus_connection_flush)                  \
  X(dbus_connection_read_write)             \
  X(dbus_connection_pop_message)            \
  X(dbus_connection_close)                  \
  X(dbus_connection_unref)                  \
  X(dbus_message_new_method_call)           \
  X(dbus_message_set_no_reply)              \
  X(dbus_message_append_args)               \
  X(dbus_message_ref)                       \
  X(dbus_message_unref)                     \
  X(dbus_message_get_type)                  \
  X(dbus_message_get_reply_serial)          \
  X(dbus_message_get_path)                  \
  X(dbus_message_get_sender)                \
  X(dbus_message_get_error_name)            \
  X(dbus_message_is_signal)                 \
  X(dbus_message_has_signature)             \
  X(dbus_message_iter_init)                 \
  X(dbus_message_iter_init_append)          \
  X(dbus_message_iter_append_basic)         \
  X(dbus_message_iter_append_fixed_array)   \
  X(dbus_message_iter_open_container)       \
  X(dbus_message_iter_close_container)      \
  X(dbus_message_iter_abandon_container)    \
  X(dbus_message_iter_get_arg_type)         \
  X(dbus_message_iter_get_element_type)     \
  X(dbus_message_iter_get_basic)            \
  X(dbus_message_iter_recurse)              \
  X(dbus_message_iter_next)

struct PortalDbus {
#define PKRI_DBUS_MEMBER(name) decltype(&::name) name;
  PKRI_DBUS_FUNCTIONS(PKRI_DBUS_MEMBER)
#undef PKRI_DBUS_MEMBER
};

// The library the product loads.
inline constexpr char kLibdbusName[] = "libdbus-1.so.3";

// Opens `library` and fills every entry of *table from it. False, with the
// library closed again and *table not to be used, when it cannot be opened or
// lacks one of the functions.
bool PKRi_LoadDbusTable(const char* library, PortalDbus* table);

// The process's table, loaded from kLibdbusName on first use and kept until
// the process ends; null (nothing recorded) when it cannot be loaded.
// Any thread.
const PortalDbus* PKRi_Dbus();

#endif  // PKR_PORTAL_DBUS_H_
