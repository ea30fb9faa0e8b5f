/*
 * How the module and its GTK chooser program (tessaly-gtk-chooser) talk:
 * one request on the program's standard input, its answer on its standard
 * output, both through pipes, never a shell. Included by the program (C) and
 * by the module's provider (C++).
 *
 * The request is a list of fields, each a key and a value, each ended by a
 * NUL byte, closed by an empty key (a lone NUL):
 *
 *   version\0 1\0  action\0 open\0  title\0 Pick one\0  ...  \0
 *
 *   version         first, and "1"
 *   action          once: open, save (the save dialog) or folder
 *   multiple        "1": several files or folders (open and folder only)
 *   title           the window's title (UTF-8)
 *   accept, cancel  the buttons' labels in GTK's mnemonic form ('_' marks a
 *                   mnemonic, "__" is one underscore); without them the
 *                   program uses GTK's own translated labels
 *   folder          the folder the dialog opens in: an absolute path, as
 *                   bytes
 *   name            the save dialog's preset file name (UTF-8)
 *   parent          the X11 window the dialog is transient for and modal
 *                   to, in decimal (1 to 4294967295); ignored where the
 *                   display is not X11
 *   parent-wayland  the handle of a window that its program exported
 *                   (xdg_foreign) for the dialog to be transient for
 *                   (printable ASCII, not empty); used where the display is
 *                   Wayland and GTK has its call for it, ignored elsewhere
 *   filter          a file type's name (UTF-8) (open and save only);
 *   pattern         a glob of the filter named last, one per field
 *   extension       the extension (UTF-8, not empty, no '/') that a
 *                   save dialog's name takes while the filter named last
 *                   is current: the name's own, when it is another filter's
 *                   or missing, becomes it (save only; at most one a filter)
 *   current-filter  the filter selected at first, by its position in
 *                   decimal (0: the first, which is also the default)
 *   show-hidden     "1": hidden files and folders are listed
 *   no-overwrite-confirmation
 *                   "1": the save dialog takes an existing file without
 *                   asking (save only)
 *   choice          a check box's or a list's id (UTF-8, not empty, unique
 *                   among the choices), then in this order:
 *     choice-label  its label (UTF-8), once
 *     option        a list's item id (not empty, unique in its list), each
 *     option-label  followed by its label; no option: a check box
 *     choice-value  what it shows at first: "true" or "false" for a check
 *                   box, an option's id for a list; this ends the choice
 *   details         "1": the answer tells the filter and each choice's value
 *                   when the user accepted
 *
 * A message box (action "message") takes these keys in place of the file
 * dialogs' (title and parent are shared):
 *
 *   message-type    none, info, warning, error or question: the icon
 *   message         the primary text (UTF-8); required
 *   detail          the secondary text under it (UTF-8)
 *   button          a button's label, shown as it is (no mnemonic); one
 *                   field a button, in the order shown, 1 to
 *                   PKR_GTK_MESSAGE_MAX_BUTTONS of them, none empty
 *   default-id      the button Return presses, by its position (decimal);
 *                   required
 *   cancel-id       what Escape and the window's close box give, by its
 *                   position; required
 *   checkbox        a check box's label (UTF-8, not empty)
 *   checkbox-checked
 *                   "1": the check box is checked at first (with checkbox
 *                   only)
 *
 * Every key but filter, pattern, button and a choice's keys comes at most
 * once;
 * every text is well-formed UTF-8 unless said otherwise, and none holds a
 * NUL. Unknown keys, a key out of place, a bad value or anything after the
 * end make the whole request bad: the program answers failed/bad-request
 * and shows nothing. New settings come as new keys, with the version raised
 * only when an older program would read the request otherwise (it refuses
 * what it does not know).
 *
 * The answer is a series of records, each a word and its fields, each ended
 * by a NUL byte:
 *
 *   unable\0 no-gtk\0        GTK 3 could not be loaded: nothing is shown
 *   unable\0 no-display\0    the display could not be opened: nothing shown
 *   failed\0 bad-request\0   the request was not understood: nothing shown
 * or
 *   ready\0                  GTK is loaded and the display open: the dialog
 *                            is about to show; then exactly one of
 *     chosen\0 COUNT\0 PATH\0 ...   COUNT (decimal, no leading zero) paths,
 *                                   absolute, as bytes; one unless multiple;
 *                                   with details asked, followed by
 *       filter\0 INDEX\0           the filter current at the accept, by its
 *                                   position among the request's (decimal),
 *                                   or "none"
 *       choice\0 ID\0 VALUE\0      each choice once (the program keeps
 *                                   the request's order): "true"/"false"
 *                                   for a check box, the option's id for a
 *                                   list
 *     cancelled\0
 *     failed\0 not-local\0          a chosen item has no local path
 * or, for a message box, exactly
 *     response\0 INDEX\0         the button pressed by its position
 *                                  (decimal, no leading zero): cancel-id
 *                                  for Escape or the close box; with a
 *                                  check box in the request, followed by
 *       checkbox\0 STATE\0       "true" or "false" when it was answered
 *
 * Nothing follows the last record: the program then exits with status 0 at
 * once. It also ends, without a word, when its input ends (the module
 * closed it, or the module's process is gone).
 */
#ifndef PKR_GTK_PROTOCOL_H_
#define PKR_GTK_PROTOCOL_H_

/* The program's file name, beside tessaly.node. */
#define PKR_GTK_PROGRAM_NAME "tessaly-gtk-chooser"

/* Request keys. */
#define PKR_GTK_KEY_VERSION "version"
#define PKR_GTK_KEY_ACTION "action"
#define PKR_GTK_KEY_MULTIPLE "multiple"
#define PKR_GTK_KEY_TITLE "title"
#define PKR_GTK_KEY_ACCEPT "accept"
#define PKR_GTK_KEY_CANCEL "cancel"
#define PKR_GTK_KEY_FOLDER "folder"
#define PKR_GTK_KEY_NAME "name"
#define PKR_GTK_KEY_PARENT "parent"
#define PKR_GTK_KEY_PARENT_WAYLAND "parent-wayland"
#define PKR_GTK_KEY_FILTER "filter"
#define PKR_GTK_KEY_PATTERN "pattern"
#define PKR_GTK_KEY_EXTENSION "extension"
#define PKR_GTK_KEY_CURRENT_FILTER "current-filter"
#define PKR_GTK_KEY_SHOW_HIDDEN "show-hidden"
#define PKR_GTK_KEY_NO_OVERWRITE_CONFIRMATION "no-overwrite-confirmation"
#define PKR_GTK_KEY_CHOICE "choice"
#define PKR_GTK_KEY_CHOICE_LABEL "choice-label"
#define PKR_GTK_KEY_OPTION "option"
#define PKR_GTK_KEY_OPTION_LABEL "option-label"
#define PKR_GTK_KEY_CHOICE_VALUE "choice-value"
#define PKR_GTK_KEY_DETAILS "details"
#define PKR_GTK_KEY_MESSAGE_TYPE "message-type"
#define PKR_GTK_KEY_MESSAGE "message"
#define PKR_GTK_KEY_DETAIL "detail"
#define PKR_GTK_KEY_BUTTON "button"
#define PKR_GTK_KEY_DEFAULT_ID "default-id"
#define PKR_GTK_KEY_CANCEL_ID "cancel-id"
#define PKR_GTK_KEY_CHECKBOX "checkbox"
#define PKR_GTK_KEY_CHECKBOX_CHECKED "checkbox-checked"

/* Request values. */
#define PKR_GTK_VERSION "1"
#define PKR_GTK_ACTION_OPEN "open"
#define PKR_GTK_ACTION_SAVE "save"
#define PKR_GTK_ACTION_FOLDER "folder"
#define PKR_GTK_ACTION_MESSAGE "message"
#define PKR_GTK_MESSAGE_NONE "none"
#define PKR_GTK_MESSAGE_INFO "info"
#define PKR_GTK_MESSAGE_WARNING "warning"
#define PKR_GTK_MESSAGE_ERROR "error"
#define PKR_GTK_MESSAGE_QUESTION "question"
#define PKR_GTK_YES "1"
#define PKR_GTK_CHECKED "true"
#define PKR_GTK_UNCHECKED "false"

/* Answer words. */
#define PKR_GTK_WORD_READY "ready"
#define PKR_GTK_WORD_UNABLE "unable"
#define PKR_GTK_WORD_CHOSEN "chosen"
#define PKR_GTK_WORD_CANCELLED "cancelled"
#define PKR_GTK_WORD_FAILED "failed"
#define PKR_GTK_WORD_FILTER "filter"
#define PKR_GTK_WORD_CHOICE "choice"
#define PKR_GTK_NO_FILTER "none"
#define PKR_GTK_WORD_RESPONSE "response"
#define PKR_GTK_WORD_CHECKBOX "checkbox"

/* Why the program is unable, and why it failed. */
#define PKR_GTK_UNABLE_NO_GTK "no-gtk"
#define PKR_GTK_UNABLE_NO_DISPLAY "no-display"
#define PKR_GTK_FAILED_BAD_REQUEST "bad-request"
#define PKR_GTK_FAILED_NOT_LOCAL "not-local"

/* The most buttons of a message box. */
#define PKR_GTK_MESSAGE_MAX_BUTTONS 16

/* The largest request the program reads, in bytes: far more than 100,000
 * filters take. */
#define PKR_GTK_REQUEST_LIMIT (64u * 1024u * 1024u)

/* The most digits of a number in a request or an answer (a count, a filter
 * position, a window id): enough for 4294967295. */
#define PKR_GTK_NUMBER_DIGITS 10

/* The program's library, loaded at run time. */
#define PKR_GTK_LIBRARY "libgtk-3.so.0"

/* The test seam: when this variable names a file, the program writes there,
 * once its dialog is shown, what the dialog's widgets say of themselves (a
 * JSON object). For tests only. */
#define PKR_GTK_REPORT_VARIABLE "TESSALY_GTK_CHOOSER_REPORT"

#endif /* PKR_GTK_PROTOCOL_H_ */
