/* Writing the test seam's report of the shown dialog. */
#include "chooser_report.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void json_string(FILE* out, const char* text) {
  if (text == NULL) {
    fputs("null", out);
    return;
  }
  fputc('"', out);
  for (const unsigned char* c = (const unsigned char*)text; *c != 0; ++c) {
    if (*c == '"' || *c == '\\') {
      fprintf(out, "\\%c", *c);
    } else if (*c < 0x20) {
      fprintf(out, "\\u%04x", *c);
    } else {
      fputc(*c, out);
    }
  }
  fputc('"', out);
}

static void json_bool(FILE* out, gboolean value) {
  fputs(value ? "true" : "false", out);
}

static const char* action_name(GtkFileChooserAction action) {
  switch (action) {
    case GTK_FILE_CHOOSER_ACTION_OPEN:
      return "open";
    case GTK_FILE_CHOOSER_ACTION_SAVE:
      return "save";
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
      return "select-folder";
    case GTK_FILE_CHOOSER_ACTION_CREATE_FOLDER:
      return "create-folder";
    default:
      return "unknown";
  }
}

/* A filter's glob patterns, as the filter itself describes its rules:
 * (name, [(kind, text)]), kind 0 being a glob. */
static void json_patterns(const ChooserGtk* gtk, FILE* out,
                          GtkFileFilter* filter) {
  GVariant* description =
      gtk->g_variant_ref_sink(gtk->gtk_file_filter_to_gvariant(filter));
  GVariant* rules = gtk->g_variant_get_child_value(description, 1);
  fputc('[', out);
  int first = 1;
  for (gsize i = 0; i < gtk->g_variant_n_children(rules); ++i) {
    guint32 kind;
    const gchar* text;
    gtk->g_variant_get_child(rules, i, "(u&s)", &kind, &text);
    if (kind != 0) continue;
    if (!first) fputc(',', out);
    first = 0;
    json_string(out, text);
  }
  fputc(']', out);
  gtk->g_variant_unref(rules);
  gtk->g_variant_unref(description);
}

static void json_filters(const ChooserGtk* gtk, FILE* out,
                         GtkFileChooser* chooser) {
  GSList* filters = gtk->gtk_file_chooser_list_filters(chooser);
  fputc('[', out);
  for (GSList* item = filters; item != NULL; item = item->next) {
    GtkFileFilter* filter = item->data;
    if (item != filters) fputc(',', out);
    fputs("{\"name\":", out);
    json_string(out, gtk->gtk_file_filter_get_name(filter));
    fputs(",\"patterns\":", out);
    json_patterns(gtk, out, filter);
    fputc('}', out);
  }
  fputc(']', out);
  gtk->g_slist_free(filters);
}

static void json_selection(const ChooserGtk* gtk, FILE* out,
                           GtkFileChooser* chooser) {
  GSList* files = gtk->gtk_file_chooser_get_files(chooser);
  fputc('[', out);
  for (GSList* item = files; item != NULL; item = item->next) {
    char* path = gtk->g_file_get_path((GFile*)item->data);
    if (item != files) fputc(',', out);
    json_string(out, path);
    gtk->g_free(path);
    gtk->g_object_unref(item->data);
  }
  fputc(']', out);
  gtk->g_slist_free(files);
}

static const char* button_label(const ChooserRun* run, gint response) {
  GtkWidget* button = run->gtk->gtk_dialog_get_widget_for_response(
      (GtkDialog*)run->dialog, response);
  return button != NULL ? run->gtk->gtk_button_get_label((GtkButton*)button)
                        : NULL;
}

/* The window X holds as the dialog's WM_TRANSIENT_FOR, or 0. */
static unsigned long transient_for(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  GdkDisplay* display = gtk->gdk_display_get_default();
  if (!chooser_display_is_x11(gtk, display)) return 0;
  Window parent = 0;
  Window self =
      gtk->gdk_x11_window_get_xid(gtk->gtk_widget_get_window(run->dialog));
  if (!gtk->XGetTransientForHint(gtk->gdk_x11_display_get_xdisplay(display),
                                 self, &parent)) {
    return 0;
  }
  return (unsigned long)parent;
}

static void write_report(const ChooserRun* run, FILE* out) {
  const ChooserGtk* gtk = run->gtk;
  GtkFileChooser* chooser = (GtkFileChooser*)run->dialog;
  GtkWindow* window = (GtkWindow*)run->dialog;
  GtkFileChooserAction action = gtk->gtk_file_chooser_get_action(chooser);
  fputs("{\"title\":", out);
  json_string(out, gtk->gtk_window_get_title(window));
  fputs(",\"action\":", out);
  json_string(out, action_name(action));
  fputs(",\"select_multiple\":", out);
  json_bool(out, gtk->gtk_file_chooser_get_select_multiple(chooser));
  fputs(",\"do_overwrite_confirmation\":", out);
  json_bool(out, gtk->gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  gchar* folder = gtk->gtk_file_chooser_get_current_folder(chooser);
  fputs(",\"current_folder\":", out);
  json_string(out, folder);
  gtk->g_free(folder);
  fputs(",\"current_name\":", out);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gchar* name = gtk->gtk_file_chooser_get_current_name(chooser);
    json_string(out, name);
    gtk->g_free(name);
  } else {
    json_string(out, NULL);
  }
  fputs(",\"filters\":", out);
  json_filters(gtk, out, chooser);
  GtkFileFilter* current = gtk->gtk_file_chooser_get_filter(chooser);
  fputs(",\"current_filter\":", out);
  json_string(out,
              current != NULL ? gtk->gtk_file_filter_get_name(current) : NULL);
  fputs(",\"accept_label\":", out);
  json_string(out, button_label(run, GTK_RESPONSE_ACCEPT));
  fputs(",\"cancel_label\":", out);
  json_string(out, button_label(run, GTK_RESPONSE_CANCEL));
  unsigned long parent = transient_for(run);
  fputs(",\"transient_for\":", out);
  if (parent != 0) {
    fprintf(out, "%lu", parent);
  } else {
    fputs("null", out);
  }
  fputs(",\"modal\":", out);
  json_bool(out, gtk->gtk_window_get_modal(window));
  fputs(",\"selection\":", out);
  json_selection(gtk, out, chooser);
  fputs("}\n", out);
}

void chooser_write_report(const ChooserRun* run) {
  static const char kPartial[] = ".partial";
  size_t length = strlen(run->reportPath);
  char* partial = malloc(length + sizeof kPartial);
  if (partial == NULL) return;
  memcpy(partial, run->reportPath, length);
  memcpy(partial + length, kPartial, sizeof kPartial);
  FILE* out = fopen(partial, "w");
  if (out != NULL) {
    write_report(run, out);
    if (fclose(out) == 0) rename(partial, run->reportPath);
  }
  free(partial);
}
