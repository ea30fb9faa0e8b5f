/* Writing the test seam's report of the shown dialog. */
#include "chooser_report.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Describes the dialog on the screen as one line of JSON and puts it in the file at
   run->reportPath. chooser_write_report does so for a file chooser and
   chooser_write_message_report for a message box; both hand their writer to write_whole, which
   replaces the file. Nothing is built up in memory: the json_ helpers each stream one complete
   value, while their callers write the keys and commas around it. Buttons, lists and check boxes
   are found by walking the widget tree with widgets_in. chooser_follow_widgets connects the
   signals that write a file chooser's report again when something in it changes. */
static void json_string(FILE* out, const char* text) {
  if (text == NULL) {
    fputs("null", out);
    return;
  }
  fputc('"', out);
  /* Read as unsigned: with a signed char, the bytes of a UTF-8 letter such as 0xC3 would be
     negative, pass the test for control characters below and be escaped wrongly. */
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
  /* The filter hands out a floating reference; sinking it makes it this function's own, so that
     the unref at the end releases it. */
  GVariant* description =
      gtk->g_variant_ref_sink(gtk->gtk_file_filter_to_gvariant(filter));
  /* Child 1 of the pair is the array of rules. It comes with a reference of its own, released
     below. */
  GVariant* rules = gtk->g_variant_get_child_value(description, 1);
  fputc('[', out);
  int first = 1;
  for (gsize i = 0; i < gtk->g_variant_n_children(rules); ++i) {
    guint32 kind;
    const gchar* text;
    /* "&s" lends the string out of `rules` instead of copying it: it must not be freed, and is
       good only until `rules` is released. */
    gtk->g_variant_get_child(rules, i, "(u&s)", &kind, &text);
    if (kind != 0) continue;
    /* The comma depends on what was written, not on `i`, as rules of other kinds are skipped: the
       rules (0, "*.png"), (1, "image/png"), (0, "*.jpg") give ["*.png","*.jpg"]. */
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
  /* The list is the caller's to free, but the filters in it still belong to the chooser, so only
     the list's own nodes are freed. */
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
  /* Unlike the filters, both the list and a reference to each file in it are handed over: the loop
     drops the references and the nodes go at the end. */
  GSList* files = gtk->gtk_file_chooser_get_files(chooser);
  fputc('[', out);
  for (GSList* item = files; item != NULL; item = item->next) {
    /* NULL for a file without a local path, which json_string then writes as null, so the array
       keeps one entry for each selected file. */
    char* path = gtk->g_file_get_path((GFile*)item->data);
    if (item != files) fputc(',', out);
    json_string(out, path);
    gtk->g_free(path);
    gtk->g_object_unref(item->data);
  }
  fputc(']', out);
  gtk->g_slist_free(files);
}

/* The label still belongs to the button and must not be freed. NULL when the dialog has no button
   for the response. */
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
  /* The calls below are for X11 only and must not be given another backend's display or window. */
  if (!chooser_display_is_x11(gtk, display)) return 0;
  Window parent = 0;
  /* The dialog has a window of its own only once it is realized, so a report must not be written
     before that. */
  Window self =
      gtk->gdk_x11_window_get_xid(gtk->gtk_widget_get_window(run->dialog));
  /* Zero means that the property is not set. No real window has the id 0, so the callers can take
     0 for "no parent" and write null. */
  if (!gtk->XGetTransientForHint(gtk->gdk_x11_display_get_xdisplay(display),
                                 self, &parent)) {
    return 0;
  }
  return (unsigned long)parent;
}

/* Widgets in the order a depth-first walk meets them. */
typedef struct WidgetList {
  const ChooserGtk* gtk;
  /* A realloc block that whoever called widgets_in frees. The widgets in it are borrowed, with no
     reference held, so the list is to be used at once and not kept. */
  GtkWidget** items;
  /* count never exceeds capacity, which starts at 64 and doubles: 64, 128, 256. */
  size_t count, capacity;
} WidgetList;

static int is_a(const ChooserGtk* gtk, GtkWidget* widget, GType type) {
  return gtk->g_type_check_instance_is_a((GTypeInstance*)widget, type);
}

/* Has the signature of a GtkCallback, so that it can pass itself to gtk_container_forall and
   recurse. A widget is stored before its children, and json_choice_widgets relies on that order to
   pair a label with the list after it. */
static void collect(GtkWidget* widget, gpointer data) {
  WidgetList* list = data;
  if (list->count == list->capacity) {
    size_t capacity = list->capacity == 0 ? 64 : 2 * list->capacity;
    GtkWidget** larger = realloc(list->items, capacity * sizeof *larger);
    /* Without memory this widget and all inside it are left out; what was collected so far stays
       valid, and the report is merely shorter. */
    if (larger == NULL) return;
    list->items = larger;
    list->capacity = capacity;
  }
  list->items[list->count++] = widget;
  const ChooserGtk* gtk = list->gtk;
  if (is_a(gtk, widget, gtk->gtk_container_get_type())) {
    /* forall, not foreach: foreach would pass over the children a container made for itself, and
       parts of GTK's own dialogs are such children. */
    gtk->gtk_container_forall((GtkContainer*)widget, collect, list);
  }
}

/* `top` and every widget inside it, internal ones too. */
static WidgetList widgets_in(const ChooserGtk* gtk, GtkWidget* top) {
  /* A NULL `top`, as for a chooser without an extra widget, gives an empty list whose NULL items
     may still be passed to free. */
  WidgetList list = {gtk, NULL, 0, 0};
  if (top != NULL) collect(top, &list);
  return list;
}

/* Where a widget is on the screen, for a test to click it. */
static void json_box(const ChooserGtk* gtk, FILE* out, GtkWidget* widget) {
  GtkWidget* top = gtk->gtk_widget_get_toplevel(widget);
  gint x = 0, y = 0, originX = 0, originY = 0;
  /* Gives the place within the toplevel, to which the origin of the toplevel's window is added: a
     button at (20, 300) in a dialog at (100, 50) is reported at x 120, y 350. For the toplevel
     itself this is (0, 0), leaving just the origin. */
  gtk->gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  GdkWindow* window = gtk->gtk_widget_get_window(top);
  if (window != NULL) gtk->gdk_window_get_origin(window, &originX, &originY);
  fprintf(out, "{\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d}", originX + x,
          originY + y, gtk->gtk_widget_get_allocated_width(widget),
          gtk->gtk_widget_get_allocated_height(widget));
}

static gboolean popup_shown(const ChooserGtk* gtk, GtkWidget* combo) {
  gboolean shown = FALSE;
  gtk->g_object_get(combo, "popup-shown", &shown, NULL);
  return shown;
}

/* A list's entries: its text and id columns, row by row. */
static void json_items(const ChooserGtk* gtk, FILE* out, GtkComboBox* combo) {
  GtkTreeModel* model = gtk->gtk_combo_box_get_model(combo);
  /* Either column is -1 when the list has none set; its value then stays NULL and is written as
     null. */
  gint textColumn = gtk->gtk_combo_box_get_entry_text_column(combo);
  gint idColumn = gtk->gtk_combo_box_get_id_column(combo);
  GtkTreeIter iter;
  fputc('[', out);
  gboolean more =
      model != NULL && gtk->gtk_tree_model_get_iter_first(model, &iter);
  for (int first = 1; more; first = 0) {
    /* Set anew for each row, so that a column that is not read leaves NULL to write and to free,
       not the pointer freed in the row before. */
    gchar* text = NULL;
    gchar* id = NULL;
    if (textColumn >= 0)
      gtk->gtk_tree_model_get(model, &iter, textColumn, &text, -1);
    if (idColumn >= 0) gtk->gtk_tree_model_get(model, &iter, idColumn, &id, -1);
    if (!first) fputc(',', out);
    fputs("{\"id\":", out);
    json_string(out, id);
    fputs(",\"label\":", out);
    json_string(out, text);
    fputc('}', out);
    gtk->g_free(text);
    gtk->g_free(id);
    more = gtk->gtk_tree_model_iter_next(model, &iter);
  }
  fputc(']', out);
}

/* The check boxes and lists of the dialog's choices, as they are shown:
 * each list with the label beside it. */
static void json_choice_widgets(const ChooserRun* run, FILE* out) {
  const ChooserGtk* gtk = run->gtk;
  WidgetList list = widgets_in(gtk, gtk->gtk_file_chooser_get_extra_widget(
                                        (GtkFileChooser*)run->dialog));
  /* The text of the label met last, borrowed from its widget. A check button's inner label lands
     here too, after the button was written; a list gets the right text because its own label comes
     before it in the walk and replaces that. */
  const char* label = NULL;
  int first = 1;
  fputc('[', out);
  for (size_t i = 0; i < list.count; ++i) {
    GtkWidget* widget = list.items[i];
    if (is_a(gtk, widget, gtk->gtk_label_get_type())) {
      label = gtk->gtk_label_get_text((GtkLabel*)widget);
      continue;
    }
    /* Tests for a check button and not for any toggle button, since a drop-down list has a toggle
       button inside it, which is no choice of its own. */
    int check = is_a(gtk, widget, gtk->gtk_check_button_get_type());
    if (!check && !is_a(gtk, widget, gtk->gtk_combo_box_get_type())) continue;
    if (!first) fputc(',', out);
    first = 0;
    if (check) {
      fputs("{\"kind\":\"check\",\"label\":", out);
      json_string(out, gtk->gtk_button_get_label((GtkButton*)widget));
      fputs(",\"active\":", out);
      json_bool(out,
                gtk->gtk_toggle_button_get_active((GtkToggleButton*)widget));
    } else {
      GtkComboBox* combo = (GtkComboBox*)widget;
      fputs("{\"kind\":\"list\",\"label\":", out);
      json_string(out, label);
      fputs(",\"items\":", out);
      json_items(gtk, out, combo);
      fputs(",\"active_id\":", out);
      json_string(out, gtk->gtk_combo_box_get_active_id(combo));
      fputs(",\"popup_shown\":", out);
      json_bool(out, popup_shown(gtk, widget));
    }
    fputs(",\"box\":", out);
    json_box(gtk, out, widget);
    fputc('}', out);
  }
  fputc(']', out);
  free(list.items);
}

/* What the dialog answers for each of the request's choices. */
static void json_choice_values(const ChooserRun* run, FILE* out) {
  /* The values are asked of the chooser by id, independently of the widgets that
     json_choice_widgets reads. */
  const ChooserRequest* request = run->request;
  fputc('{', out);
  for (size_t i = 0; i < request->choiceCount; ++i) {
    const char* id = request->choices[i].id;
    if (i > 0) fputc(',', out);
    json_string(out, id);
    fputc(':', out);
    json_string(out, run->gtk->gtk_file_chooser_get_choice(
                         (GtkFileChooser*)run->dialog, id));
  }
  fputc('}', out);
}

/* The drop-down list the filters are chosen from: the one whose entries are
 * the filters' names. */
static GtkWidget* filter_list(const ChooserGtk* gtk, GtkWidget* dialog) {
  /* Compares each drop-down list's rows with the filters' names, in order, and takes the first
     list that agrees throughout. The result is borrowed from the dialog; it is NULL when there are
     no filters or no list agrees. */
  GSList* filters = gtk->gtk_file_chooser_list_filters((GtkFileChooser*)dialog);
  WidgetList list = widgets_in(gtk, dialog);
  GtkWidget* found = NULL;
  for (size_t i = 0; found == NULL && filters != NULL && i < list.count; ++i) {
    if (!is_a(gtk, list.items[i], gtk->gtk_combo_box_get_type())) continue;
    GtkComboBox* combo = (GtkComboBox*)list.items[i];
    GtkTreeModel* model = gtk->gtk_combo_box_get_model(combo);
    gint column = gtk->gtk_combo_box_get_entry_text_column(combo);
    GtkTreeIter iter;
    /* A list without a model or a text column has no texts to compare. */
    if (model == NULL || column < 0) continue;
    gboolean more = gtk->gtk_tree_model_get_iter_first(model, &iter);
    GSList* filter = filters;
    int same = 1;
    for (; same && more && filter != NULL; filter = filter->next) {
      gchar* text = NULL;
      gtk->gtk_tree_model_get(model, &iter, column, &text, -1);
      const char* name = gtk->gtk_file_filter_get_name(filter->data);
      same = text != NULL && name != NULL && strcmp(text, name) == 0;
      gtk->g_free(text);
      more = gtk->gtk_tree_model_iter_next(model, &iter);
    }
    /* Both sides must end together. With the filters "Images" and "All files", a list holding just
       "Images" stops with a filter left over, and one with a third row stops with `more` still
       set; neither is taken. */
    if (same && !more && filter == NULL) found = list.items[i];
  }
  free(list.items);
  gtk->g_slist_free(filters);
  return found;
}

/* For signals that pass just the widget and the data, "toggled" and "changed". Property
   notifications put a GParamSpec in between and need on_widget_notify: with this handler, the spec
   would be taken for the run. */
static void on_widget_changed(gpointer widget, gpointer data) {
  (void)widget;
  chooser_write_report(data);
}

static void on_widget_notify(gpointer widget, GParamSpec* spec, gpointer data) {
  (void)widget;
  (void)spec;
  chooser_write_report(data);
}

/* The dialog's size when the report was last written for it. */
static gint g_reportedWidth = -1;
/* No allocation has a size of -1, so the first one always writes a report. The pair is kept for
   the whole process, which shows a single dialog. */
static gint g_reportedHeight = -1;

static void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation,
                             gpointer data) {
  (void)widget;
  /* GTK also emits the signal when the size is unchanged; without this test each of those would
     write the whole report again. */
  if (allocation->width == g_reportedWidth &&
      allocation->height == g_reportedHeight) {
    return;
  }
  /* Stored before the report is written, so that an allocation of the same size arriving meanwhile
     returns above. */
  g_reportedWidth = allocation->width;
  g_reportedHeight = allocation->height;
  chooser_write_report(data);
}

/* Connects only to widgets that exist now, so the choices and filters must already be in the
   dialog; one added later would change without a new report. `run` is kept as the handlers' data
   and has to outlive the dialog. */
void chooser_follow_widgets(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  WidgetList list = widgets_in(gtk, gtk->gtk_file_chooser_get_extra_widget(
                                        (GtkFileChooser*)run->dialog));
  for (size_t i = 0; i < list.count; ++i) {
    GtkWidget* widget = list.items[i];
    const char* signal = NULL;
    if (is_a(gtk, widget, gtk->gtk_check_button_get_type())) signal = "toggled";
    if (is_a(gtk, widget, gtk->gtk_combo_box_get_type())) signal = "changed";
    if (signal == NULL) continue;
    gtk->g_signal_connect_data(widget, signal, G_CALLBACK(on_widget_changed),
                               (gpointer)run, NULL, (GConnectFlags)0);
    gtk->g_signal_connect_data(widget, "notify::popup-shown",
                               G_CALLBACK(on_widget_notify), (gpointer)run,
                               NULL, (GConnectFlags)0);
  }
  free(list.items);
  /* GTK's own filter list is not part of the extra widget walked above, so it is looked up
     separately. Its popup is followed here, and the choice made in it through the dialog's
     "notify::filter" below. */
  GtkWidget* filters = filter_list(gtk, run->dialog);
  if (filters != NULL) {
    gtk->g_signal_connect_data(filters, "notify::popup-shown",
                               G_CALLBACK(on_widget_notify), (gpointer)run,
                               NULL, (GConnectFlags)0);
  }
  gtk->g_signal_connect_data(run->dialog, "notify::filter",
                             G_CALLBACK(on_widget_notify), (gpointer)run, NULL,
                             (GConnectFlags)0);
  /* With G_CONNECT_AFTER the handler runs behind the ordinary ones, when the children have been
     given their new places for json_box to read. */
  gtk->g_signal_connect_data(run->dialog, "size-allocate",
                             G_CALLBACK(on_size_allocate), (gpointer)run, NULL,
                             G_CONNECT_AFTER);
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
  /* A copy to be freed, or NULL when there is no local current folder; json_string and g_free both
     accept that. */
  gchar* folder = gtk->gtk_file_chooser_get_current_folder(chooser);
  fputs(",\"current_folder\":", out);
  json_string(out, folder);
  gtk->g_free(folder);
  fputs(",\"current_name\":", out);
  /* The name is asked for only in a save dialog. In the others the key is still written, as null,
     so a reader finds the same keys whatever the action. */
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gchar* name = gtk->gtk_file_chooser_get_current_name(chooser);
    json_string(out, name);
    gtk->g_free(name);
  } else {
    json_string(out, NULL);
  }
  fputs(",\"filters\":", out);
  json_filters(gtk, out, chooser);
  /* Borrowed from the chooser, and NULL while no filter is chosen. */
  GtkFileFilter* current = gtk->gtk_file_chooser_get_filter(chooser);
  fputs(",\"current_filter\":", out);
  json_string(out,
              current != NULL ? gtk->gtk_file_filter_get_name(current) : NULL);
  fputs(",\"accept_label\":", out);
  json_string(out, button_label(run, GTK_RESPONSE_ACCEPT));
  fputs(",\"cancel_label\":", out);
  json_string(out, button_label(run, GTK_RESPONSE_CANCEL));
  fputs(",\"window_box\":", out);
  json_box(gtk, out, run->dialog);
  GtkWidget* accept = gtk->gtk_dialog_get_widget_for_response(
      (GtkDialog*)run->dialog, GTK_RESPONSE_ACCEPT);
  fputs(",\"accept_box\":", out);
  if (accept != NULL) {
    json_box(gtk, out, accept);
  } else {
    fputs("null", out);
  }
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
  fputs(",\"show_hidden\":", out);
  json_bool(out, gtk->gtk_file_chooser_get_show_hidden(chooser));
  fputs(",\"choices\":", out);
  json_choice_widgets(run, out);
  fputs(",\"choice_values\":", out);
  json_choice_values(run, out);
  /* Searched for again in each report instead of being kept from chooser_follow_widgets, so no
     pointer to a widget has to stay valid between reports. */
  GtkWidget* filters = filter_list(gtk, run->dialog);
  fputs(",\"filter_list\":", out);
  if (filters != NULL) {
    fputs("{\"popup_shown\":", out);
    json_bool(out, popup_shown(gtk, filters));
    fputs(",\"box\":", out);
    json_box(gtk, out, filters);
    fputc('}', out);
  } else {
    fputs("null", out);
  }
  fputs("}\n", out);
}

/* The dialog's buttons, in the order they are shown. */
static void json_message_buttons(const ChooserRun* run, FILE* out) {
  const ChooserGtk* gtk = run->gtk;
  WidgetList list = widgets_in(gtk, run->dialog);
  int first = 1;
  fputc('[', out);
  for (size_t i = 0; i < list.count; ++i) {
    GtkWidget* widget = list.items[i];
    /* A check box is a GtkButton too. The message's own is reported separately, under "checkbox". */
    if (!is_a(gtk, widget, gtk->gtk_button_get_type()) ||
        widget == run->checkbox) {
      continue;
    }
    gint response = gtk->gtk_dialog_get_response_for_widget(
        (GtkDialog*)run->dialog, widget);
    /* The walk also meets buttons that give no response of the dialog's; they are not among the
       caller's buttons. */
    if (response == GTK_RESPONSE_NONE) continue;
    if (!first) fputc(',', out);
    first = 0;
    /* For the buttons chooser_show_message added, the response is the position in the request: the
       second one has 1. */
    fprintf(out, "{\"response\":%d,\"label\":", response);
    json_string(out, gtk->gtk_button_get_label((GtkButton*)widget));
    fputs(",\"use_underline\":", out);
    json_bool(out, gtk->gtk_button_get_use_underline((GtkButton*)widget));
    fputs(",\"has_default\":", out);
    json_bool(out, gtk->gtk_widget_has_default(widget));
    fputs(",\"has_focus\":", out);
    /* Asks the window which widget holds its focus, which also works while the window itself is
       not the active one. */
    json_bool(out,
              gtk->gtk_window_get_focus((GtkWindow*)run->dialog) == widget);
    fputs(",\"box\":", out);
    json_box(gtk, out, widget);
    fputc('}', out);
  }
  fputc(']', out);
  free(list.items);
}

static void write_message_report(const ChooserRun* run, FILE* out) {
  const ChooserGtk* gtk = run->gtk;
  GtkWindow* window = (GtkWindow*)run->dialog;
  gchar* text = NULL;
  gchar* secondary = NULL;
  gboolean markup = FALSE;
  gboolean secondaryMarkup = FALSE;
  /* The strings come back as copies, freed below once written. The NULL ends the list of
     properties. */
  gtk->g_object_get(run->dialog, "text", &text, "secondary-text", &secondary,
                    "use-markup", &markup, "secondary-use-markup",
                    &secondaryMarkup, NULL);
  fputs("{\"kind\":\"message\",\"title\":", out);
  json_string(out, gtk->gtk_window_get_title(window));
  fputs(",\"text\":", out);
  json_string(out, text);
  fputs(",\"secondary_text\":", out);
  json_string(out, secondary);
  GtkWidget* image = NULL;
  gchar* icon = NULL;
  /* Reading an object property adds a reference, dropped again below. The icon's name is a copy
     and so outlives it. */
  gtk->g_object_get(run->dialog, "image", &image, NULL);
  if (image != NULL) {
    gtk->g_object_get(image, "icon-name", &icon, NULL);
    gtk->g_object_unref(image);
  }
  fputs(",\"icon_name\":", out);
  json_string(out, icon);
  gtk->g_free(icon);
  fputs(",\"markup\":", out);
  /* One flag for both texts: true as soon as either would be read as markup. */
  json_bool(out, markup || secondaryMarkup);
  gtk->g_free(text);
  gtk->g_free(secondary);
  fputs(",\"buttons\":", out);
  json_message_buttons(run, out);
  fputs(",\"checkbox\":", out);
  /* NULL when the request asked for no check box; the key is then written as null. */
  if (run->checkbox != NULL) {
    fputs("{\"label\":", out);
    json_string(out, gtk->gtk_button_get_label((GtkButton*)run->checkbox));
    fputs(",\"use_underline\":", out);
    json_bool(out,
              gtk->gtk_button_get_use_underline((GtkButton*)run->checkbox));
    fputs(",\"active\":", out);
    json_bool(out, gtk->gtk_toggle_button_get_active(
                       (GtkToggleButton*)run->checkbox));
    fputs(",\"box\":", out);
    json_box(gtk, out, run->checkbox);
    fputc('}', out);
  } else {
    fputs("null", out);
  }
  unsigned long parent = transient_for(run);
  fputs(",\"transient_for\":", out);
  if (parent != 0) {
    fprintf(out, "%lu", parent);
  } else {
    fputs("null", out);
  }
  fputs(",\"modal\":", out);
  json_bool(out, gtk->gtk_window_get_modal(window));
  fputs("}\n", out);
}

/* The report file written whole: beside it first, then renamed. */
static void write_whole(const ChooserRun* run,
                        void (*write)(const ChooserRun*, FILE*)) {
  static const char kPartial[] = ".partial";
  /* reportPath must not be NULL here. chooser_show_message sees to that by connecting the map
     handler only when there is a path; on_toggled waits for `shown`, which that handler sets. */
  size_t length = strlen(run->reportPath);
  /* sizeof counts the suffix's ending zero as well: a path of 6 bytes needs 6 + 9 = 15. The second
     memcpy brings that zero along and so ends the string. */
  char* partial = malloc(length + sizeof kPartial);
  if (partial == NULL) return;
  memcpy(partial, run->reportPath, length);
  memcpy(partial + length, kPartial, sizeof kPartial);
  FILE* out = fopen(partial, "w");
  if (out != NULL) {
    write(run, out);
    /* fclose writes out what is still buffered, so its result has to be known before the rename. A
       reader sees either the previous report or the new one, never half of one. When a step fails,
       the previous report stays and the dialog carries on without notice. */
    if (fclose(out) == 0) rename(partial, run->reportPath);
  }
  free(partial);
}

/* Runs to its end within the calling signal handler, and writes the whole report each time, not
   just what changed. */
void chooser_write_report(const ChooserRun* run) {
  write_whole(run, write_report);
}

/* Called when the message box is mapped and, after that, each time its check box is toggled. */
void chooser_write_message_report(const ChooserRun* run) {
  write_whole(run, write_message_report);
}
