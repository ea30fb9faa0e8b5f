/* Setting a message box up from the request, and answering its response. */
#include "chooser_message.h"

#include <stdio.h>

#include "chooser_answer.h"
#include "chooser_report.h"
#include "pkr_gtk_protocol.h"

static GtkMessageType type_of(ChooserMessageType type) {
  switch (type) {
    case CHOOSER_MESSAGE_INFO:
      return GTK_MESSAGE_INFO;
    case CHOOSER_MESSAGE_WARNING:
      return GTK_MESSAGE_WARNING;
    case CHOOSER_MESSAGE_ERROR:
      return GTK_MESSAGE_ERROR;
    case CHOOSER_MESSAGE_QUESTION:
      return GTK_MESSAGE_QUESTION;
    case CHOOSER_MESSAGE_NONE:
    default:
      return GTK_MESSAGE_OTHER;
  }
}

/* The type's icon as the desktop's icon theme names it; NULL for none. */
static const char* icon_of(ChooserMessageType type) {
  switch (type) {
    case CHOOSER_MESSAGE_INFO:
      return "dialog-information";
    case CHOOSER_MESSAGE_WARNING:
      return "dialog-warning";
    case CHOOSER_MESSAGE_ERROR:
      return "dialog-error";
    case CHOOSER_MESSAGE_QUESTION:
      return "dialog-question";
    case CHOOSER_MESSAGE_NONE:
    default:
      return NULL;
  }
}

/* GTK 3's message dialog keeps the type's icon hidden: it is set as the
 * dialog's image, as before GTK 3.12. */
static void show_icon(const ChooserRun* run, ChooserMessageType type) {
  const ChooserGtk* gtk = run->gtk;
  const char* icon = icon_of(type);
  if (icon == NULL) return;
  GtkWidget* image =
      gtk->gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  gtk->gtk_message_dialog_set_image((GtkMessageDialog*)run->dialog, image);
#pragma GCC diagnostic pop
  gtk->gtk_widget_show(image);
}

static void on_response(GtkDialog* dialog, gint response, gpointer data) {
  (void)dialog;
  const ChooserRun* run = data;
  const ChooserMessage* message = &run->request->message;
  /* The buttons answer their own positions; Escape and the close box give
   * a response of GTK's own, all below 0. */
  size_t pressed = response >= 0 && (size_t)response < message->buttonCount
                       ? (size_t)response
                       : message->cancelId;
  char index[24];
  snprintf(index, sizeof index, "%lu", (unsigned long)pressed);
  const char* fields[4] = {PKR_GTK_WORD_RESPONSE, index, PKR_GTK_WORD_CHECKBOX,
                           NULL};
  size_t count = 2;
  if (run->checkbox != NULL) {
    fields[3] =
        run->gtk->gtk_toggle_button_get_active((GtkToggleButton*)run->checkbox)
            ? PKR_GTK_CHECKED
            : PKR_GTK_UNCHECKED;
    count = 4;
  }
  chooser_write_fields(run->answer, fields, count);
  _exit(0);
}

static gboolean on_map_event(GtkWidget* widget, GdkEvent* event,
                             gpointer data) {
  (void)widget;
  (void)event;
  ChooserRun* run = data;
  run->shown = 1;
  chooser_write_message_report(run);
  return FALSE;
}

static void on_toggled(GtkToggleButton* button, gpointer data) {
  (void)button;
  const ChooserRun* run = data;
  if (run->shown) chooser_write_message_report(run);
}

void chooser_show_message(ChooserRun* run) {
  const ChooserGtk* gtk = run->gtk;
  const ChooserMessage* message = &run->request->message;
  /* "%s": the texts are shown as they are, never as a format or markup. */
  run->dialog = gtk->gtk_message_dialog_new(
      NULL, (GtkDialogFlags)0, type_of(message->type), GTK_BUTTONS_NONE, "%s",
      message->text);
  GtkDialog* dialog = (GtkDialog*)run->dialog;
  if (message->detail != NULL) {
    gtk->gtk_message_dialog_format_secondary_text(
        (GtkMessageDialog*)run->dialog, "%s", message->detail);
  }
  show_icon(run, message->type);
  if (run->request->title != NULL) {
    gtk->gtk_window_set_title((GtkWindow*)run->dialog, run->request->title);
  }
  GtkWidget* preferred = NULL;
  for (size_t i = 0; i < message->buttonCount; ++i) {
    GtkWidget* button =
        gtk->gtk_dialog_add_button(dialog, message->buttons[i], (gint)i);
    /* Labels as given: no character of them marks an access key. */
    gtk->gtk_button_set_use_underline((GtkButton*)button, FALSE);
    if (i == message->defaultId) preferred = button;
  }
  gtk->gtk_dialog_set_default_response(dialog, (gint)message->defaultId);
  if (message->checkbox != NULL) {
    run->checkbox = gtk->gtk_check_button_new_with_label(message->checkbox);
    gtk->gtk_toggle_button_set_active((GtkToggleButton*)run->checkbox,
                                      message->checkboxChecked);
    gtk->gtk_container_add(
        (GtkContainer*)gtk->gtk_message_dialog_get_message_area(
            (GtkMessageDialog*)run->dialog),
        run->checkbox);
    gtk->gtk_widget_show(run->checkbox);
    gtk->g_signal_connect_data(run->checkbox, "toggled", G_CALLBACK(on_toggled),
                               run, NULL, (GConnectFlags)0);
  }
  /* Return presses the focused button: the default one has the focus at
   * first, not the first button GTK would give it to. */
  gtk->gtk_widget_grab_focus(preferred);
  chooser_set_parent(run);
  gtk->g_signal_connect_data(run->dialog, "response", G_CALLBACK(on_response),
                             run, NULL, (GConnectFlags)0);
  if (run->reportPath != NULL) {
    gtk->g_signal_connect_data(run->dialog, "map-event",
                               G_CALLBACK(on_map_event), run, NULL,
                               (GConnectFlags)0);
  }
  gtk->gtk_widget_show(run->dialog);
}
