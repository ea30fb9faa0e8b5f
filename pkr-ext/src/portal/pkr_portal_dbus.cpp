// Loading libdbus at run time into the backend's function table.

#include "pkr_portal_dbus.h"

#include <dlfcn.h>
#include <pthread.h>

#include "pkr_portal_internal.h"
#include "pkr_portal_messages.h"

namespace {

// The first dialog loads the table under the lock; later ones find it.
pthread_mutex_t g_loadLock = PTHREAD_MUTEX_INITIALIZER;
bool g_tried = false;
bool g_loaded = false;
PortalDbus g_table;

}  // namespace

bool PKRi_LoadDbusTable(const char* library, PortalDbus* table) {
  // RTLD_LOCAL: the names stay out of the process's global scope, so a host
  // that links its own libdbus is not disturbed.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  bool complete = true;
#define PKRI_DBUS_LOOKUP(name)                                             \
  table->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (table->name == nullptr) complete = false;
  PKRI_DBUS_FUNCTIONS(PKRI_DBUS_LOOKUP)
#undef PKRI_DBUS_LOOKUP
  if (!complete) dlclose(handle);
  return complete;
}

const PortalDbus* PKRi_Dbus() {
  pthread_mutex_lock(&g_loadLock);
  if (!g_tried) {
    g_tried = true;
    g_loaded = PKRi_LoadDbusTable(kLibdbusName, &g_table);
    // Connections of several threads share libdbus's global state: its
    // locks must be on before the first connection is made.
    if (g_loaded && !g_table.dbus_threads_init_default()) g_loaded = false;
  }
  bool loaded = g_loaded;
  pthread_mutex_unlock(&g_loadLock);
  if (!loaded) return nullptr;
  return &g_table;
}
