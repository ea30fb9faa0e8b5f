/* Setting the dialog up from the request, and answering its response. */
#include "chooser_dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "chooser_answer.h"
#include "chooser_report.h"
#include "pkr_gtk_protocol.h"

/* GTK's own translations of its labels. */
#define CHOOSER_GTK_DOMAIN "gtk30"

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
  if (!request->details) return NULL;
  size_t fields = 2 + 3 * request->choiceCount;
  const char** details = calloc(fields, sizeof *details);
  static char index[24];
  if (details == NULL) _exit(1);
  GtkFileFilter* current = gtk->gtk_file_chooser_get_filter(chooser_of(run));
  details[0] = PKR_GTK_WORD_FILTER;
  details[1] = PKR_GTK_NO_FILTER;
  for (size_t i = 0; current != NULL && i < request->filterCount; ++i) {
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
  const char** paths = calloc(count + 1, sizeof *paths);
  if (paths == NULL) _exit(1);
  size_t i = 0;
  for (GSList* item = files; item != NULL; item = item->next) {
    /* In the file system's own bytes; NULL for a location that is not a
     * local file. */
    paths[i] = gtk->g_file_get_path((GFile*)item->data);
    if (paths[i] == NULL) {
      chooser_answer_and_exit(run->answer, PKR_GTK_WORD_FAILED,
                              PKR_GTK_FAILED_NOT_LOCAL);
    }
    ++i;
  }
  size_t detailCount;
  const char** details = details_of(run, &detailCount);
  chooser_answer_chosen_and_exit(run->answer, paths, count, details,
                                 detailCount);
}

static void on_selection_changed(GtkFileChooser* chooser, gpointer data) {
  (void)chooser;
  const ChooserRun* run = data;
  if (run->shown) chooser_write_report(run);
}

static gboolean on_map_event(GtkWidget* widget, GdkEvent* event,
                             gpointer data) {
  (void)widget;
  (void)event;
  ChooserRun* run = data;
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
}

/* Transient for and modal to the parent window, on X11 only (Wayland has
 * no way to name another program's window by an id). A parent that is no
 * window leaves the dialog without one. */
void chooser_set_parent(const ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  GdkDisplay* display = gtk->gdk_display_get_default();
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
  gtk->gtk_widget_show(run->dialog);
}
