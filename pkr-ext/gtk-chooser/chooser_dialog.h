/* The file chooser dialog a request asks for: GTK 3's
 * GtkFileChooserDialog, whose response ends the program with its answer. */
#ifndef CHOOSER_DIALOG_H_
#define CHOOSER_DIALOG_H_

#include "chooser_gtk.h"
#include "chooser_request.h"

typedef struct ChooserRun {
  const ChooserGtk* gtk;
  const ChooserRequest* request;
  int answer;             /* the answer's descriptor */
  const char* reportPath; /* the test seam's file, or NULL */
  GtkWidget* dialog;
  GtkFileFilter** filters; /* the request's, as added to the dialog */
  int shown;               /* its window has been mapped */
  GtkWidget* checkbox;     /* a message box's check box, or NULL */
} ChooserRun;

/* Makes the dialog transient for and modal to the request's parent window:
 * an X11 window by its id where the display is X11, or on Wayland a window
 * exported by its program, where GTK has the call for it. */
void chooser_set_parent(const ChooserRun* run);

/* Makes the dialog and shows it. GTK must be started; `run` must live until
 * the program ends. */
void chooser_show_dialog(ChooserRun* run);

#endif /* CHOOSER_DIALOG_H_ */
