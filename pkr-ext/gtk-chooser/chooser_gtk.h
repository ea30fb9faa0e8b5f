/* The GTK 3 functions the chooser uses, reached through a table filled at
 * run time from libgtk-3.so.0 (and the libraries it brings: GDK, GLib,
 * Xlib). The program never links GTK, so it starts where GTK is missing and
 * says so; it needs nothing at load time but the C library.
 *
 * GTK's headers supply the types, and each entry has the type of the
 * declared function (__typeof__, C's decltype), so a call through the table
 * is checked as a direct call would be. GLib's macros that call functions
 * (g_signal_connect, the checked casts) are not used: they would link the
 * functions directly. */
#ifndef CHOOSER_GTK_H_
#define CHOOSER_GTK_H_

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#define CHOOSER_GTK_FUNCTIONS(X)                    \
  X(g_set_prgname)                                  \
  X(g_dgettext)                                     \
  X(g_free)                                         \
  X(g_slist_free)                                   \
  X(g_object_unref)                                 \
  X(g_signal_connect_data)                          \
  X(g_type_check_instance_is_a)                     \
  X(g_unix_fd_add)                                  \
  X(g_file_get_path)                                \
  X(g_variant_ref_sink)                             \
  X(g_variant_unref)                                \
  X(g_variant_get_child_value)                      \
  X(g_variant_n_children)                           \
  X(g_variant_get_child)                            \
  X(gtk_init_check)                                 \
  X(gtk_main)                                       \
  X(gtk_file_chooser_dialog_new)                    \
  X(gtk_file_chooser_set_select_multiple)           \
  X(gtk_file_chooser_get_select_multiple)           \
  X(gtk_file_chooser_set_do_overwrite_confirmation) \
  X(gtk_file_chooser_get_do_overwrite_confirmation) \
  X(gtk_file_chooser_set_local_only)                \
  X(gtk_file_chooser_set_current_folder)            \
  X(gtk_file_chooser_get_current_folder)            \
  X(gtk_file_chooser_set_current_name)              \
  X(gtk_file_chooser_get_current_name)              \
  X(gtk_file_chooser_add_filter)                    \
  X(gtk_file_chooser_set_filter)                    \
  X(gtk_file_chooser_get_filter)                    \
  X(gtk_file_chooser_list_filters)                  \
  X(gtk_file_chooser_get_files)                     \
  X(gtk_file_chooser_get_action)                    \
  X(gtk_file_chooser_set_show_hidden)               \
  X(gtk_file_chooser_get_show_hidden)               \
  X(gtk_file_chooser_add_choice)                    \
  X(gtk_file_chooser_set_choice)                    \
  X(gtk_file_chooser_get_choice)                    \
  X(gtk_file_chooser_get_extra_widget)              \
  X(gtk_file_filter_new)                            \
  X(gtk_file_filter_set_name)                       \
  X(gtk_file_filter_get_name)                       \
  X(gtk_file_filter_add_pattern)                    \
  X(gtk_file_filter_to_gvariant)                    \
  X(gtk_window_set_modal)                           \
  X(gtk_window_get_modal)                           \
  X(gtk_window_get_title)                           \
  X(gtk_widget_realize)                             \
  X(gtk_widget_get_window)                          \
  X(gtk_widget_show)                                \
  X(gtk_dialog_get_widget_for_response)             \
  X(gtk_button_get_label)                           \
  X(g_object_get)                                   \
  X(gtk_container_get_type)                         \
  X(gtk_container_forall)                           \
  X(gtk_container_get_children)                     \
  X(gtk_container_remove)                           \
  X(gtk_container_add)                              \
  X(g_list_free)                                    \
  X(g_object_ref)                                   \
  X(gtk_grid_new)                                   \
  X(gtk_grid_attach)                                \
  X(gtk_grid_set_row_spacing)                       \
  X(gtk_grid_set_column_spacing)                    \
  X(gtk_window_set_geometry_hints)                  \
  X(gdk_display_get_primary_monitor)                \
  X(gdk_display_get_monitor)                        \
  X(gdk_monitor_get_workarea)                       \
  X(gtk_widget_translate_coordinates)               \
  X(gtk_widget_get_allocated_width)                 \
  X(gtk_widget_get_allocated_height)                \
  X(gtk_widget_get_toplevel)                        \
  X(gdk_window_get_origin)                          \
  X(gtk_check_button_get_type)                      \
  X(gtk_toggle_button_get_active)                   \
  X(gtk_label_get_type)                             \
  X(gtk_label_get_text)                             \
  X(gtk_combo_box_get_type)                         \
  X(gtk_combo_box_get_active_id)                    \
  X(gtk_combo_box_get_model)                        \
  X(gtk_combo_box_get_id_column)                    \
  X(gtk_combo_box_get_entry_text_column)            \
  X(gtk_tree_model_get_iter_first)                  \
  X(gtk_tree_model_iter_next)                       \
  X(gtk_tree_model_get)                             \
  X(gdk_display_get_default)                        \
  X(gdk_window_set_transient_for)                   \
  X(gdk_x11_display_get_type)                       \
  X(gdk_x11_display_get_xdisplay)                   \
  X(gdk_x11_window_foreign_new_for_display)         \
  X(gdk_x11_window_get_xid)                         \
  X(XGetTransientForHint)                           \
  X(gtk_message_dialog_new)                         \
  X(gtk_message_dialog_format_secondary_text)       \
  X(gtk_message_dialog_get_message_area)            \
  X(gtk_window_set_title)                           \
  X(gtk_dialog_add_button)                          \
  X(gtk_dialog_set_default_response)                \
  X(gtk_button_set_use_underline)                   \
  X(gtk_button_get_use_underline)                   \
  X(gtk_check_button_new_with_label)                \
  X(gtk_toggle_button_set_active)                   \
  X(gtk_widget_grab_focus)                          \
  X(gtk_window_get_focus)                           \
  X(gtk_widget_has_default)                         \
  X(gtk_dialog_get_response_for_widget)             \
  X(gtk_button_get_type)                            \
  X(gtk_image_new_from_icon_name)                   \
  X(gtk_message_dialog_set_image)

/* gtk_message_dialog_set_image is deprecated, yet the one way to show the
 * type's icon, which GTK 3's message dialogs no longer show by
 * themselves. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
typedef struct ChooserGtk {
#define CHOOSER_GTK_MEMBER(name) __typeof__(&name) name;
  CHOOSER_GTK_FUNCTIONS(CHOOSER_GTK_MEMBER)
#undef CHOOSER_GTK_MEMBER
  /* GDK's Wayland calls, where this GTK has them (3.22 and later, built
   * with Wayland); NULL otherwise. A dialog transient for a window that
   * another program exported (xdg_foreign), and the test for a Wayland
   * display. */
  gboolean (*gdk_wayland_window_set_transient_for_exported)(GdkWindow* window,
                                                            char* handle);
  GType (*gdk_wayland_display_get_type)(void);
} ChooserGtk;
#pragma GCC diagnostic pop

/* Opens `library` and fills every entry of *table from it: 1 on success; 0,
 * with the library closed again, when it cannot be opened or lacks one of
 * the functions. */
int chooser_load_gtk(const char* library, ChooserGtk* table);

/* True when the display GTK opened is an X11 display. */
int chooser_display_is_x11(const ChooserGtk* gtk, GdkDisplay* display);

#endif /* CHOOSER_GTK_H_ */
