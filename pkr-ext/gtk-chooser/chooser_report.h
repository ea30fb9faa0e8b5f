/* The test seam, for tests only: when TESSALY_GTK_CHOOSER_REPORT names a
 * file, the shown dialog writes there what its widgets and its window say
 * of themselves, read back from them rather than from the request, as one
 * JSON object:
 *
 *   title, action ("open", "save", "select-folder"), select_multiple,
 *   do_overwrite_confirmation, current_folder, current_name (save only),
 *   filters ([{ name, patterns }]), current_filter (its name),
 *   accept_label, cancel_label, window_box (where the dialog's window is,
 *   as its contents were last laid out), accept_box (where the accept
 *   button is),
 *   transient_for (the X window id that X holds
 *   as the window's WM_TRANSIENT_FOR, or null), modal, selection (the
 *   selected files' paths), show_hidden, choices (the check boxes and
 *   lists shown below the files: [{ kind "check", label, active, box } or
 *   { kind "list", label, items [{ id, label }], active_id, popup_shown,
 *   box }]), choice_values (what the dialog answers for each of the
 *   request's choice ids), filter_list (the drop-down list of the filters:
 *   { popup_shown, box }, or null); a box is { x, y, width, height } on
 *   the screen, for a test to click
 *
 * It is written once the window is mapped, and again whenever the
 * selection, the current filter, a choice, whether a list is open or the
 * window's size changes, so that a test can tell what an accept would
 * choose and where each control is. The file
 * appears whole each time (written beside it, then renamed). */
#ifndef CHOOSER_REPORT_H_
#define CHOOSER_REPORT_H_

#include "chooser_dialog.h"

void chooser_write_report(const ChooserRun* run);

/* A message box's report: kind "message", title, icon_name (the type's
 * icon shown, or null), text, secondary_text, markup
 * (whether either text is read as markup), buttons ([{ response, label,
 * use_underline, has_default, has_focus (the window's focus widget), box }] in
 * the order shown), checkbox ({ label, use_underline, active, box } or null),
 * transient_for, modal. Written once the window is mapped, and again when the
 * check box is toggled. */
void chooser_write_message_report(const ChooserRun* run);

/* Writes the report again whenever a choice, the current filter, whether a
 * list is open or the window's size changes. Once, when the window is
 * mapped. */
void chooser_follow_widgets(const ChooserRun* run);

#endif /* CHOOSER_REPORT_H_ */
