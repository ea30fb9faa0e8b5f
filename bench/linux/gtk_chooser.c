/* A minimal GTK program of ours that shows the file chooser directly, to
 * compare the time to a visible dialog with. Ends at once when shown: the
 * benchmark measures the call to the visible window. */
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      argc > 1 ? argv[1] : "chooser", NULL, GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, NULL);
  gtk_dialog_run(GTK_DIALOG(dialog));
  return 0;
}
