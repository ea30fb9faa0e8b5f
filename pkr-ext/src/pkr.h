/*
 * pkr.h - a small flat interface over the system's file dialogs: open one
 * file, open several files, save a file, pick one folder, pick several
 * folders. Two implementations: the Windows Shell's common item dialogs
 * (win/), and on Linux a chain of providers (linux/): the desktop portal
 * (portal/), our own GTK chooser program (gtk/), zenity or kdialog (cli/).
 *
 * Threads: every call is synchronous and runs on the calling thread. On a
 * thread, PKR_Init comes first and PKR_Quit last; every dialog operation,
 * every path-set operation, PKR_FreePath and PKR_PathSetRelease in between
 * run on that same thread, and every path set is released before PKR_Quit.
 * Several threads may each run their own dialog at the same time.
 *
 * Texts: every text crossing this interface is NUL-terminated UTF-8. In the
 * option records an absent (NULL) text and an empty text mean the same: the
 * dialog keeps its own default for that setting. Both texts of a FilterItem
 * must be present.
 *
 * Errors: operations never throw. Those that can fail return a DialogResult;
 * on Failed they have recorded one constant message that PKR_GetError yields
 * on the same thread.
 */
#ifndef PKR_H_
#define PKR_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The result of every operation that can fail, held in 32 bits. Callers test
 * for Chosen and Cancelled and treat every other value as Failed. */
typedef enum DialogResult {
  /* The operation failed and recorded a message. Out-values hold nothing the
   * caller may use. */
  Failed = 0,
  /* Success. For a dialog: the user accepted it and the out-value holds the
   * choice. For every other operation: its out-value, if any, is written. */
  Chosen = 1,
  /* Dialogs only: the user closed the dialog without accepting. Nothing is
   * recorded and out-values hold nothing the caller may use. */
  Cancelled = 2
} DialogResult;

/* One file type of a filter list; both texts must be present. */
typedef struct FilterItem {
  /* The name shown in the dialog's file-type list. */
  const char* name;
  /* The extensions, separated by commas, each without a dot or wildcard,
   * for example "png,jpg". */
  const char* spec;
} FilterItem;

/* The window that owns a dialog. */
typedef struct WindowHandle {
  /* 1: handle is a window of the platform and the dialog is modal to it: a
   * window handle (HWND) on Windows, an X11 window id on Linux.
   * 2 (Linux only): handle is a NUL-terminated window identifier as the
   * desktop portal takes it, "x11:HEX" or "wayland:HANDLE" (an xdg_foreign
   * export of the window's owner); each provider honours what it can of it.
   * Every other value, and 2 on Windows: no owner window. */
  int64_t kind;
  /* The window handle when kind is 1, the identifier when kind is 2;
   * otherwise not looked at. */
  void* handle;
} WindowHandle;

/* Input of PKR_ShowOpenFile and PKR_ShowOpenFiles. The caller owns the
 * record, its filter list and every text in it; the backend only reads them
 * during the call. */
typedef struct OpenFileOptions {
  const FilterItem* filterList; /* filterCount entries; may be NULL if 0 */
  uint32_t filterCount;
  const char* defaultPath; /* the folder in which the dialog opens */
  WindowHandle parentWindow;
  const char* title;
  const char* acceptLabel;
  const char* cancelLabel;
} OpenFileOptions;

/* Input of PKR_ShowPickFolder and PKR_ShowPickFolders; fields as in
 * OpenFileOptions. */
typedef struct FolderOptions {
  const char* defaultPath;
  WindowHandle parentWindow;
  const char* title;
  const char* acceptLabel;
  const char* cancelLabel;
} FolderOptions;

/* Input of PKR_ShowSaveFile; defaultName is put into the dialog's name box,
 * the other fields are as in OpenFileOptions. */
typedef struct SaveFileOptions {
  const FilterItem* filterList;
  uint32_t filterCount;
  const char* defaultPath;
  const char* defaultName;
  WindowHandle parentWindow;
  const char* title;
  const char* acceptLabel;
  const char* cancelLabel;
} SaveFileOptions;

/* The result of a multiple selection, opaque to the caller. Read it with
 * PKR_PathSetCount and PKR_PathSetPathAt; release it exactly once with
 * PKR_PathSetRelease. */
typedef struct PathSetHandle* PathSet;

/* Starts COM on the calling thread in a single-threaded apartment. Returns
 * Chosen when COM is usable on the thread (also when the thread already runs
 * COM in another model, which is then left as it is), Failed otherwise. */
DialogResult PKR_Init(void);

/* Ends what PKR_Init started on the calling thread, if it started anything. */
void PKR_Quit(void);

/* The last message recorded on the calling thread, or NULL when none was
 * ever recorded. The text is a constant: it stays valid and is never freed.
 * Read it right after an operation returned Failed. */
const char* PKR_GetError(void);

/* Shows the open dialog for one existing file. On Chosen, *outPath receives
 * a new file-system path that the caller frees with PKR_FreePath; otherwise
 * *outPath is left untouched. Blocks until the user closes the dialog. */
DialogResult PKR_ShowOpenFile(char** outPath, const OpenFileOptions* options);

/* Shows the open dialog for several existing files. On Chosen, *outPaths
 * receives a PathSet that the caller releases with PKR_PathSetRelease. */
DialogResult PKR_ShowOpenFiles(PathSet* outPaths,
                               const OpenFileOptions* options);

/* Shows the save dialog. On Chosen, *outPath receives a new file-system path
 * that the caller frees with PKR_FreePath. */
DialogResult PKR_ShowSaveFile(char** outPath, const SaveFileOptions* options);

/* Shows the open dialog switched to picking one folder. On Chosen, *outPath
 * receives the folder's desktop-absolute parsing name, freed with
 * PKR_FreePath. */
DialogResult PKR_ShowPickFolder(char** outPath, const FolderOptions* options);

/* Shows the open dialog switched to picking several folders. On Chosen,
 * *outPaths receives a PathSet whose paths are file-system paths. */
DialogResult PKR_ShowPickFolders(PathSet* outPaths,
                                 const FolderOptions* options);

/* Stores the number of paths in the set in *outCount. */
DialogResult PKR_PathSetCount(PathSet pathSet, uint32_t* outCount);

/* Stores a new file-system path for the entry at index (below the count) in
 * *outPath; the caller frees it with PKR_FreePath. The path stays valid after
 * the set is released. */
DialogResult PKR_PathSetPathAt(PathSet pathSet, uint32_t index, char** outPath);

/* Frees a path that the backend returned. */
void PKR_FreePath(char* path);

/* Releases a path set. The set is not used afterwards. */
void PKR_PathSetRelease(PathSet pathSet);

/* --- Closing a dialog from another thread ----------------------------------
 *
 * A DialogCloser lets any thread end the dialog that another thread runs.
 * The thread that runs the dialog names the closer with PKR_UseCloser before
 * its dialog operation; PKR_CloseDialog, on any thread, then ends that
 * operation's dialog:
 * - before the dialog is shown (the operation has not started yet, or is
 *   still setting the dialog up): the dialog is never shown;
 * - while it is shown: it closes as if the user had cancelled it;
 * - once it has closed: nothing happens.
 * An operation whose dialog was ended this way returns Cancelled, records
 * nothing, and has released everything it obtained, as for a user's cancel;
 * a user who accepted just before keeps their choice (Chosen). A closed
 * closer stays closed: every later dialog operation that uses it returns
 * Cancelled without showing anything.
 *
 * The dialog is ended on its own thread, and only windows of that thread
 * are touched: the dialog, and what it owns there (a question it asks). */
typedef struct DialogCloserHandle* DialogCloser;

/* Makes a new, open closer on *outCloser. Any thread. Failed when it cannot
 * be made (the message says why). */
DialogResult PKR_NewCloser(DialogCloser* outCloser);

/* Makes the dialog operations of the calling thread closable by `closer`
 * until the next PKR_UseCloser on this thread; NULL (the start on every
 * thread) makes them not closable. The closer must stay alive while an
 * operation of this thread may use it. */
void PKR_UseCloser(DialogCloser closer);

/* Ends the dialog of the operation that uses `closer`: now when it is shown,
 * when it would be shown otherwise. Any thread, any number of times; returns
 * at once, not waiting for the dialog to close. Chosen when the closer is
 * closed and a dialog being shown has been told to close; Failed, with its
 * message recorded on the calling thread, when the dialog's thread could not
 * be told: the closer is closed all the same, and a later call tries to tell
 * that dialog again. */
DialogResult PKR_CloseDialog(DialogCloser closer);

/* Frees a closer. No dialog operation may still be using it, and no
 * PKR_CloseDialog may be running on it. */
void PKR_FreeCloser(DialogCloser closer);

/* --- Extras: the dialog's whole vocabulary --------------------------------
 *
 * Settings beyond the option records (hidden files, the overwrite question,
 * the recent list, a remembered place, the first filter, check boxes and
 * lists), and what the user chose besides the paths (the filter, the state
 * of those controls). The thread that runs a dialog names them with
 * PKR_UseExtras before its dialog operation, as it names a closer; every
 * operation without them behaves exactly as it does without this call.
 *
 * A backend or provider that cannot honour a setting ignores it; one that
 * cannot tell what the user chose leaves the details as they were given:
 * filterIndex PKR_NO_FILTER_INDEX, each choice at its initial value. */

/* One entry of a drop-down list. */
typedef struct DialogChoiceItem {
  const char* id;
  const char* label;
} DialogChoiceItem;

/* A check box (itemCount 0) or a drop-down list (itemCount 1 or more). */
typedef struct DialogChoice {
  const char* id;
  const char* label;
  const DialogChoiceItem* items; /* itemCount entries; NULL if 0 */
  uint32_t itemCount;
  /* A check box: 1 checked at first, 0 not. A list: the index of the item
   * selected at first. */
  uint32_t initial;
} DialogChoice;

/* DialogExtras.flags */
#define PKR_SHOW_HIDDEN 0x1u         /* hidden files and folders listed */
#define PKR_NO_OVERWRITE_PROMPT 0x2u /* save: no question before replacing */
#define PKR_NO_ADD_TO_RECENT 0x4u    /* the choice stays off the recent list */

/* As an input: the first filter. As an output: "All files", or a backend
 * that does not tell. */
#define PKR_NO_FILTER_INDEX 0xFFFFFFFFu

typedef struct DialogExtras {
  uint32_t flags;
  /* A name for the dialog's purpose: the folder, size and place are
   * remembered per name. Absent or empty: none. */
  const char* rememberAs;
  /* Below the record's filterCount: that filter is current when the dialog
   * opens. PKR_NO_FILTER_INDEX: the first, as without extras. */
  uint32_t filterIndex;
  const DialogChoice* choices; /* choiceCount entries; NULL if 0 */
  uint32_t choiceCount;
} DialogExtras;

typedef struct DialogDetails {
  /* Written on Chosen: the filter current when the user accepted (an index
   * into the record's filterList), or PKR_NO_FILTER_INDEX. */
  uint32_t filterIndex;
  /* The caller's array of choiceCount entries, set to the choices' initial
   * values by the caller; on Chosen each holds the choice's value when the
   * user accepted, in the form of DialogChoice.initial. NULL if there are no
   * choices. */
  uint32_t* choiceValues;
} DialogDetails;

/* Makes the dialog operations of the calling thread use `extras` and, on
 * Chosen, fill `details`, until the next PKR_UseExtras on this thread. NULL
 * and NULL (the start on every thread) give the dialogs as without this
 * call. Both must stay valid while an operation of this thread may use them.
 * The caller has checked them: counts and indexes in range, choice ids
 * unique and not empty, every text present. On Cancelled and Failed the
 * details are left as they were. */
void PKR_UseExtras(const DialogExtras* extras, DialogDetails* details);

/* --- The environment a thread's dialogs see --------------------------------
 *
 * The backend never reads the process's environment itself: a host may
 * change it on another thread at any time. The thread that runs a dialog
 * names a copy taken where the environment is safe to read (on the script's
 * thread, through the runtime) with PKR_UseEnvironment before its dialog
 * operation, as it names a closer. What the backend looks up (the program
 * search path, the display, the session bus, its own TESSALY_ variables) is
 * read from that copy, and the programs it starts get that copy as their
 * environment. */

/* Makes the dialog operations of the calling thread see `environment`, a
 * NULL-terminated array of "NAME=VALUE" entries, until the next
 * PKR_UseEnvironment on this thread. NULL (the start on every thread) is an
 * empty environment. The array and its texts must stay valid while an
 * operation of this thread may use them. The Windows backend reads nothing
 * of it. */
void PKR_UseEnvironment(const char* const* environment);

/* --- Message boxes ---------------------------------------------------------
 *
 * A message to the user, or a question, with buttons of the caller's. The
 * operation follows the thread's closer (PKR_UseCloser) and environment as
 * the file dialogs do; it does not use the thread's extras. */

/* MessageBoxOptions.type: the icon shown, where the platform has one. */
#define PKR_MESSAGE_NONE 0u
#define PKR_MESSAGE_INFO 1u
#define PKR_MESSAGE_WARNING 2u
#define PKR_MESSAGE_ERROR 3u
#define PKR_MESSAGE_QUESTION 4u

/* The most buttons a message box takes. */
#define PKR_MESSAGE_MAX_BUTTONS 16u

/* Input of PKR_ShowMessageBox. The caller owns the record and every text in
 * it, and has checked it: message present, 1 to PKR_MESSAGE_MAX_BUTTONS
 * labels, each present and not empty, defaultId and cancelId below
 * buttonCount. Labels are shown as given (no character is taken as an
 * access key). */
typedef struct MessageBoxOptions {
  uint32_t type; /* PKR_MESSAGE_*; any other value is PKR_MESSAGE_NONE */
  const char* title;
  const char* message; /* the main text */
  const char* detail;  /* a secondary text under it; absent or empty: none */
  const char* const* buttons; /* buttonCount labels, in the order shown */
  uint32_t buttonCount;
  uint32_t defaultId; /* the button that Return presses */
  uint32_t cancelId;  /* what Escape or closing the window gives */
  /* A check box under the message with this label; absent or empty: none. */
  const char* checkboxLabel;
  uint32_t checkboxChecked; /* 1: the check box is checked at first */
  WindowHandle parentWindow;
} MessageBoxOptions;

typedef struct MessageBoxResult {
  uint32_t response;        /* the index of the button pressed */
  uint32_t checkboxChecked; /* 1 when the check box was checked */
} MessageBoxResult;

/* Shows a message box and blocks until the user answers it. Chosen: the user
 * pressed a button, or gave cancelId by Escape or by closing the window, and
 * *outResult holds the answer (a provider that has no check box gives back
 * checkboxChecked as it was given). Cancelled: its closer ended it, and
 * *outResult is left untouched. Failed: a message is recorded. */
DialogResult PKR_ShowMessageBox(MessageBoxResult* outResult,
                                const MessageBoxOptions* options);

#ifdef __cplusplus
}
#endif

#endif /* PKR_H_ */
