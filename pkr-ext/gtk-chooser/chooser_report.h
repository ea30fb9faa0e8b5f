/* The test seam, for tests only: when TESSALY_GTK_CHOOSER_REPORT names a
 * file, the shown dialog writes there what its widgets and its window say
 * of themselves, read back from them rather than from the request, as one
 * JSON object:
 *
 *   title, action ("open", "save", "select-folder"), select_multiple,
 *   do_overwrite_confirmation, current_folder, current_name (save only),
 *   filters ([{ name, patterns }]), current_filter (its name),
 *   accept_label, cancel_label, transient_for (the X window id that X holds
 *   as the window's WM_TRANSIENT_FOR, or null), modal, selection (the
 *   selected files' paths)
 *
 * It is written once the window is mapped, and again whenever the
 * selection changes, so that a test can tell what an accept would choose.
 * The file appears whole each time (written beside it, then renamed). */
#ifndef CHOOSER_REPORT_H_
#define CHOOSER_REPORT_H_

#include "chooser_dialog.h"

void chooser_write_report(const ChooserRun* run);

#endif /* CHOOSER_REPORT_H_ */
