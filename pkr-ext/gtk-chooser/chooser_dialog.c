/* Setting the dialog up from the request, and answering its response. */
#include "chooser_dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "chooser_answer.h"
#include "chooser_name.h"
#include "chooser_report.h"
#include "pkr_gtk_protocol.h"

/* GTK's own translations of its labels. */
#define CHOOSER_GTK_DOMAIN "gtk30"

/* Builds a GTK file chooser from a parsed request, shows it, and ends the process from its
   response handler once the answer is written. chooser_show_dialog stores the dialog in the
   ChooserRun before calling the helpers, which reach it there; the same ChooserRun is the user
   data of every signal connected here. When a report path is set, mapping the window and changing
   the selection also rewrite the report. A response always ends in an exit, so what its handler
   allocates is left to the process's end. */
static GtkFileChooser* chooser_of(const ChooserRun* run) {
  return (GtkFileChooser*)run->dialog;
}

/* The filter current at the accept, by its position in the request, and
 * each choice's value, as answer fields; *count of them. Exits when out of
 * memory. */
static const char** details_of(const ChooserRun* run, size_t* count) {
  const ChooserGtk* gtk = run->gtk;
  const ChooserRequest* request = run->request;
  *count = 0;
  /* With no details asked for, the count stays 0 and the caller writes no detail fields. */
  if (!request->details) return NULL;
  /* Two fields for the filter and three for each choice: two choices make 8 fields, the second
     choice at 5, 6 and 7. */
  size_t fields = 2 + 3 * request->choiceCount;
  const char** details = calloc(fields, sizeof *details);
  /* Static because details[1] may still point into it after the return. */
  static char index[24];
  if (details == NULL) _exit(1);
  GtkFileFilter* current = gtk->gtk_file_chooser_get_filter(chooser_of(run));
  details[0] = PKR_GTK_WORD_FILTER;
  /* Stays in place when no filter is current, or when the current one is not among the request's. */
  details[1] = PKR_GTK_NO_FILTER;
  for (size_t i = 0; current != NULL && i < request->filterCount; ++i) {
    /* Compared by object and not by name, so two filters with the same name keep their own
       positions. */
    if (run->filters[i] == current) {
      snprintf(index, sizeof index, "%lu", (unsigned long)i);
      details[1] = index;
    }
  }
  for (size_t i = 0; i < request->choiceCount; ++i) {
    const char* id = request->choices[i].id;
    const char* value = gtk->gtk_file_chooser_get_choice(chooser_of(run), id);
    details[2 + 3 * i] = PKR_GTK_WORD_CHOICE;
    details[3 + 3 * i] = id;
    /* The writer calls strlen on each field, so a missing value has to become an empty string. */
    details[4 + 3 * i] = value != NULL ? value : "";
  }
  *count = fields;
  return details;
}

static void on_response(GtkDialog* dialog, gint response, gpointer data) {
  (void)dialog;
  const ChooserRun* run = data;
  const ChooserGtk* gtk = run->gtk;
  if (response != GTK_RESPONSE_ACCEPT) {
    /* Cancel, Escape, or the window closed. */
    chooser_answer_and_exit(run->answer, PKR_GTK_WORD_CANCELLED, NULL);
  }
  GSList* files = gtk->gtk_file_chooser_get_files(chooser_of(run));
  size_t count = 0;
  for (GSList* item = files; item != NULL; item = item->next) ++count;
  /* One spare entry, so that a count of 0 cannot give a NULL that looks like running out of
     memory. */
  const char** paths = calloc(count + 1, sizeof *paths);
  if (paths == NULL) _exit(1);
  size_t i = 0;
  for (GSList* item = files; item != NULL; item = item->next) {
    /* In the file system's own bytes; NULL for a location that is not a
     * local file. */
    paths[i] = gtk->g_file_get_path((GFile*)item->data);
    /* One location without a local path fails the whole answer. No "chosen" field has been written
       yet, so the record is not mixed. */
    if (paths[i] == NULL) {
      chooser_answer_and_exit(run->answer, PKR_GTK_WORD_FAILED,
                              PKR_GTK_FAILED_NOT_LOCAL);
    }
    ++i;
  }
  size_t detailCount;
  /* Collected before the first field is written: running out of memory in here then leaves no
     half-written record. */
  const char** details = details_of(run, &detailCount);
  chooser_answer_chosen_and_exit(run->answer, paths, count, details,
                                 detailCount);
}

static void on_selection_changed(GtkFileChooser* chooser, gpointer data) {
  (void)chooser;
  const ChooserRun* run = data;
  /* Changes made while the dialog is being set up are skipped; the first report comes from the map
     event. */
  if (run->shown) chooser_write_report(run);
}

/* A save dialog's name takes the extension of the filter the user made
 * current. */
static void on_filter_changed(GObject* object, GParamSpec* spec,
                              gpointer data) {
  (void)object;
  (void)spec;
  const ChooserRun* run = data;
  const ChooserGtk* gtk = run->gtk;
  GtkFileFilter* current = gtk->gtk_file_chooser_get_filter(chooser_of(run));
  size_t index = run->request->filterCount;
  for (size_t i = 0; i < run->request->filterCount; ++i) {
    if (run->filters[i] == current) index = i;
  }
  gchar* name = gtk->gtk_file_chooser_get_current_name(chooser_of(run));
  int outOfMemory = 0;
  char* renamed =
      chooser_name_for_filter(run->request, index, name, &outOfMemory);
  gtk->g_free(name);
  if (outOfMemory) _exit(1);
  if (renamed == NULL) return;
  gtk->gtk_file_chooser_set_current_name(chooser_of(run), renamed);
  free(renamed);
}

static gboolean on_map_event(GtkWidget* widget, GdkEvent* event,
                             gpointer data) {
  (void)widget;
  (void)event;
  ChooserRun* run = data;
  /* A window can be mapped more than once. Connecting the handlers again would write the report
     several times for one change. */
  if (!run->shown) chooser_follow_widgets(run);
  run->shown = 1;
  chooser_write_report(run);
  return FALSE;
}

static GtkFileChooserAction action_of(ChooserAction action) {
  switch (action) {
    case CHOOSER_SAVE:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case CHOOSER_FOLDER:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case CHOOSER_OPEN:
    default:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
}

/* These are message ids in GTK's catalogue, with the underscore marking the mnemonic letter; the
   caller translates them. */
static const char* default_accept(ChooserAction action) {
  switch (action) {
    case CHOOSER_SAVE:
      return "_Save";
    case CHOOSER_FOLDER:
      return "_Select";
    case CHOOSER_OPEN:
    default:
      return "_Open";
  }
}

static void add_filters(ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  const ChooserRequest* request = run->request;
  run->filters = calloc(request->filterCount + 1, sizeof *run->filters);
  if (run->filters == NULL) _exit(1);
  for (size_t i = 0; i < request->filterCount; ++i) {
    const ChooserFilter* wanted = &request->filters[i];
    GtkFileFilter* filter = gtk->gtk_file_filter_new();
    run->filters[i] = filter;
    gtk->gtk_file_filter_set_name(filter, wanted->name);
    for (size_t k = 0; k < wanted->patternCount; ++k) {
      gtk->gtk_file_filter_add_pattern(filter, wanted->patterns[k]);
    }
    gtk->gtk_file_chooser_add_filter(chooser_of(run), filter);
    if (i == request->currentFilter) {
      gtk->gtk_file_chooser_set_filter(chooser_of(run), filter);
    }
  }
}

/* The most choices in one row. GTK puts every choice in a single row,
 * which 16 of them make wider than a 1280-pixel screen, with the buttons
 * and the filter list off it; in rows of four they stay within it. */
#define CHOOSER_CHOICES_PER_ROW 4

/* Moves the choices that GTK put in one row (the box it made the extra
 * widget) into a grid of rows of CHOOSER_CHOICES_PER_ROW inside that box.
 * GTK keeps finding each choice by its widget, wherever it is. */
static void lay_out_choices(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  GtkWidget* box = gtk->gtk_file_chooser_get_extra_widget(chooser_of(run));
  if (box == NULL || !gtk->g_type_check_instance_is_a(
                         (GTypeInstance*)box, gtk->gtk_container_get_type())) {
    return;
  }
  GList* choices = gtk->gtk_container_get_children((GtkContainer*)box);
  size_t count = 0;
  for (GList* item = choices; item != NULL; item = item->next) ++count;
  if (count > CHOOSER_CHOICES_PER_ROW) {
    GtkWidget* grid = gtk->gtk_grid_new();
    gtk->gtk_grid_set_row_spacing((GtkGrid*)grid, 6);
    gtk->gtk_grid_set_column_spacing((GtkGrid*)grid, 12);
    size_t i = 0;
    for (GList* item = choices; item != NULL; item = item->next, ++i) {
      GtkWidget* choice = item->data;
      /* Not the macro of the same name. */
      (*gtk->g_object_ref)(choice);
      gtk->gtk_container_remove((GtkContainer*)box, choice);
      gtk->gtk_grid_attach((GtkGrid*)grid, choice,
                           (gint)(i % CHOOSER_CHOICES_PER_ROW),
                           (gint)(i / CHOOSER_CHOICES_PER_ROW), 1, 1);
      gtk->g_object_unref(choice);
    }
    gtk->gtk_container_add((GtkContainer*)box, grid);
    gtk->gtk_widget_show(grid);
  }
  gtk->g_list_free(choices);
}

/* The check boxes and lists, below the file list, each as it is at
 * first. */
static void add_choices(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  const ChooserRequest* request = run->request;
  for (size_t i = 0; i < request->choiceCount; ++i) {
    const ChooserChoice* choice = &request->choices[i];
    gtk->gtk_file_chooser_add_choice(chooser_of(run), choice->id, choice->label,
                                     choice->options, choice->optionLabels);
    gtk->gtk_file_chooser_set_choice(chooser_of(run), choice->id,
                                     choice->value);
  }
  if (request->choiceCount > 0) lay_out_choices(run);
}

/* Transient for a window that its program exported on Wayland, where GTK
 * has the call for it; without it (or on X11) the dialog has no parent. */
static void set_wayland_parent(const ChooserRun* run, GdkDisplay* display) {
  const ChooserGtk* gtk = run->gtk;
  if (run->request->parentWayland == NULL ||
      gtk->gdk_wayland_window_set_transient_for_exported == NULL ||
      gtk->gdk_wayland_display_get_type == NULL || display == NULL ||
      !gtk->g_type_check_instance_is_a((GTypeInstance*)display,
                                       gtk->gdk_wayland_display_get_type())) {
    return;
  }
  gtk->gtk_window_set_modal((GtkWindow*)run->dialog, TRUE);
  gtk->gtk_widget_realize(run->dialog);
  gtk->gdk_wayland_window_set_transient_for_exported(
      gtk->gtk_widget_get_window(run->dialog),
      (char*)run->request->parentWayland);
}

/* Transient for and modal to the parent window: an X11 window by its id, or
 * on Wayland a window exported by its program. A parent that is no window
 * leaves the dialog without one. */
void chooser_set_parent(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  GdkDisplay* display = gtk->gdk_display_get_default();
  set_wayland_parent(run, display);
  if (run->request->parent == 0 || !chooser_display_is_x11(gtk, display)) {
    return;
  }
  GdkWindow* parent = gtk->gdk_x11_window_foreign_new_for_display(
      display, (Window)run->request->parent);
  if (parent == NULL) return;
  gtk->gtk_window_set_modal((GtkWindow*)run->dialog, TRUE);
  gtk->gtk_widget_realize(run->dialog);
  gtk->gdk_window_set_transient_for(gtk->gtk_widget_get_window(run->dialog),
                                    parent);
}

/* GTK sizes the file chooser by its font and what it holds, whatever the
 * screen: on a laptop's 1280 x 800 it is taller than the screen, with its
 * buttons below the screen's edge. So it is never made larger than the
 * work area of the primary monitor, also when GTK resizes it after it
 * showed (it then lays its contents out in the size it got). */
static void fit_in_work_area(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  /* The primary monitor, where a dialog without a parent shows: the window
   * is not realized yet (realizing it here would make GTK lay it out twice
   * as it shows). */
  GdkDisplay* display = gtk->gdk_display_get_default();
  GdkMonitor* monitor = gtk->gdk_display_get_primary_monitor(display);
  if (monitor == NULL) monitor = gtk->gdk_display_get_monitor(display, 0);
  if (monitor == NULL) return;
  GdkRectangle area;
  gtk->gdk_monitor_get_workarea(monitor, &area);
  GdkGeometry limits;
  memset(&limits, 0, sizeof limits);
  limits.max_width = area.width;
  limits.max_height = area.height;
  gtk->gtk_window_set_geometry_hints((GtkWindow*)run->dialog, NULL, &limits,
                                     GDK_HINT_MAX_SIZE);
}

void chooser_show_dialog(ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  const ChooserRequest* request = run->request;
  const char* accept = request->accept != NULL
                           ? request->accept
                           : gtk->g_dgettext(CHOOSER_GTK_DOMAIN,
                                             default_accept(request->action));
  const char* cancel = request->cancel != NULL
                           ? request->cancel
                           : gtk->g_dgettext(CHOOSER_GTK_DOMAIN, "_Cancel");
  run->dialog = gtk->gtk_file_chooser_dialog_new(
      request->title, NULL, action_of(request->action), cancel,
      GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, NULL);
  GtkFileChooser* chooser = chooser_of(run);
  gtk->gtk_file_chooser_set_local_only(chooser, TRUE);
  if (request->multiple) {
    gtk->gtk_file_chooser_set_select_multiple(chooser, TRUE);
  }
  if (request->action == CHOOSER_SAVE) {
    gtk->gtk_file_chooser_set_do_overwrite_confirmation(
        chooser, !request->noOverwriteConfirmation);
  }
  if (request->showHidden) {
    gtk->gtk_file_chooser_set_show_hidden(chooser, TRUE);
  }
  if (request->folder != NULL) {
    gtk->gtk_file_chooser_set_current_folder(chooser, request->folder);
  }
  if (request->name != NULL) {
    gtk->gtk_file_chooser_set_current_name(chooser, request->name);
  }
  add_filters(run);
  if (request->action == CHOOSER_SAVE) {
    /* Before the report's own handler, which then tells the new name. */
    gtk->g_signal_connect_data(run->dialog, "notify::filter",
                               G_CALLBACK(on_filter_changed), run, NULL,
                               (GConnectFlags)0);
  }
  add_choices(run);
  chooser_set_parent(run);
  gtk->g_signal_connect_data(run->dialog, "response", G_CALLBACK(on_response),
                             run, NULL, (GConnectFlags)0);
  if (run->reportPath != NULL) {
    gtk->g_signal_connect_data(run->dialog, "map-event",
                               G_CALLBACK(on_map_event), run, NULL,
                               (GConnectFlags)0);
    gtk->g_signal_connect_data(run->dialog, "selection-changed",
                               G_CALLBACK(on_selection_changed), run, NULL,
                               (GConnectFlags)0);
  }
  fit_in_work_area(run);
  gtk->gtk_widget_show(run->dialog);
}
