/* Loading GTK at run time into the chooser's function table. */
#include "chooser_gtk.h"

#include <dlfcn.h>

int chooser_load_gtk(const char* library, ChooserGtk* table) {
  /* RTLD_LOCAL: nothing else in this program looks GTK's names up. */
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) return 0;
  int complete = 1;
  /* dlsym on the handle also searches the libraries GTK brought in. */
#define CHOOSER_GTK_LOOKUP(name)                \
  *(void**)&table->name = dlsym(handle, #name); \
  if (table->name == NULL) complete = 0;
  CHOOSER_GTK_FUNCTIONS(CHOOSER_GTK_LOOKUP)
#undef CHOOSER_GTK_LOOKUP
  if (!complete) {
    dlclose(handle);
    return 0;
  }
  /* Not needed: the dialog goes without an exported parent where they are
   * missing. */
  *(void**)&table->gdk_wayland_window_set_transient_for_exported =
      dlsym(handle, "gdk_wayland_window_set_transient_for_exported");
  *(void**)&table->gdk_wayland_display_get_type =
      dlsym(handle, "gdk_wayland_display_get_type");
  return 1;
}

int chooser_display_is_x11(const ChooserGtk* gtk, GdkDisplay* display) {
  return display != NULL &&
         gtk->g_type_check_instance_is_a((GTypeInstance*)display,
                                         gtk->gdk_x11_display_get_type());
}
