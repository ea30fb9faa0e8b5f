/* The message box a request asks for: a GtkMessageDialog with the
 * caller's buttons, whose response ends the program with its answer. */
#ifndef CHOOSER_MESSAGE_H_
#define CHOOSER_MESSAGE_H_

#include "chooser_dialog.h"

/* Makes the message box and shows it. GTK must be started; `run` must live
 * until the program ends. */
void chooser_show_message(ChooserRun* run);

#endif /* CHOOSER_MESSAGE_H_ */
