/**
 * The Windows Shell's common item dialogs as promises.
 *
 * Every function returns at once; its dialog runs on a thread of the
 * runtime's thread pool, so the event loop keeps running while it is open.
 * The promise is fulfilled with the user's choice, or with `null` when the
 * user cancels; it is rejected with an `Error` whose message says what failed
 * (for example "Could not create dialog.").
 *
 * Arguments are positional. A text argument that is `undefined` or left out
 * keeps the dialog's own default; an empty string does the same. A text
 * argument that is not a string throws a `TypeError`, and a `filters`
 * argument that is not an array throws an `Error`, synchronously.
 *
 * After the last positional argument each function takes an optional
 * {@link DialogOptions} object: an `AbortSignal` that closes the dialog,
 * and the window the dialog is modal to.
 */

/** One file type of the dialog's file-type list. */
export interface Filter {
  /** The name shown in the file-type list, for example `"Images"`. */
  name: string;
  /**
   * The file type's extensions, comma-separated, without dots or
   * wildcards, for example `"png,jpg"` (shown as `*.png;*.jpg`).
   */
  extensions: string;
}

/**
 * What may follow a function's positional arguments. Anything there that is
 * not an object is ignored.
 */
export interface DialogOptions {
  /**
   * Closes the dialog when it aborts, and rejects the promise with an
   * `Error` named `'AbortError'` (code `'ABORT_ERR'`, `cause` the signal's
   * reason), as Node's own APIs do. A signal that has aborted already
   * rejects at once and no dialog opens; an abort after the promise has
   * settled changes nothing. Anything but an `AbortSignal` (or `undefined`)
   * throws a `TypeError` with the code `'ERR_INVALID_ARG_TYPE'`.
   */
  signal?: AbortSignal;
  /**
   * The native window the dialog is modal to: on Windows it is disabled
   * while the dialog is open; on Linux it is the desktop portal's parent
   * window. Either the bytes of the handle (on Windows an `HWND`, on Linux
   * an X11 window id), as Electron's `BrowserWindow.getNativeWindowHandle()`
   * gives them (a `Buffer` of 8 bytes), or the handle as a `bigint`. `0n`,
   * or a `Buffer` of zeros, means no owner. A value of another type or size
   * throws a `TypeError`.
   */
  owner?: Uint8Array | bigint;
}

/**
 * Shows the open dialog for one existing file.
 *
 * @param filters The file types to offer, in order; the first is selected
 *   and its first extension is the default extension. "All files" (`*.*`)
 *   is always added last. Pass `[]` for no filters.
 * @param defaultPath The folder to open in when the user has no recent
 *   folder for this dialog; forward slashes are accepted. A folder that does
 *   not exist is ignored.
 * @param title The window title.
 * @param acceptLabel The label of the accept button.
 * @param cancelLabel The label of the cancel button.
 * @param options A signal that closes the dialog, and its owner window.
 * @returns The chosen file's path, or `null` when the user cancels.
 */
export function pickFile(filters: readonly Filter[], defaultPath?: string,
                         title?: string, acceptLabel?: string,
                         cancelLabel?: string,
                         options?: DialogOptions): Promise<string | null>;

/**
 * Shows the open dialog for several existing files. Arguments as for
 * {@link pickFile}.
 *
 * @returns The chosen files' paths in the order the Shell reports them, or
 *   `null` (never an empty array) when the user cancels.
 */
export function pickFiles(filters: readonly Filter[], defaultPath?: string,
                          title?: string, acceptLabel?: string,
                          cancelLabel?: string,
                          options?: DialogOptions): Promise<string[] | null>;

/**
 * Shows the open dialog switched to picking one folder.
 *
 * @param defaultPath The folder to open in when the user has no recent
 *   folder for this dialog; forward slashes are accepted.
 * @param title The window title.
 * @param acceptLabel The label of the accept button.
 * @param cancelLabel The label of the cancel button.
 * @param options A signal that closes the dialog, and its owner window.
 * @returns The chosen folder's path, or `null` when the user cancels.
 */
export function pickDirectory(defaultPath?: string, title?: string,
                              acceptLabel?: string, cancelLabel?: string,
                              options?: DialogOptions): Promise<string | null>;

/**
 * Shows the open dialog switched to picking several folders. Arguments as
 * for {@link pickDirectory}.
 *
 * @returns The chosen folders' paths, or `null` when the user cancels.
 */
export function pickDirectories(defaultPath?: string, title?: string,
                                acceptLabel?: string, cancelLabel?: string,
                                options?: DialogOptions):
    Promise<string[] | null>;

/**
 * Shows the save dialog.
 *
 * @param filters The file types to offer, as for {@link pickFile}; the first
 *   filter's first extension is added to a name typed without one.
 * @param defaultPath The folder to open in, as for {@link pickFile}.
 * @param defaultName The file name put into the name box.
 * @param title The window title.
 * @param acceptLabel The label of the accept button.
 * @param cancelLabel The label of the cancel button.
 * @param options A signal that closes the dialog, and its owner window.
 * @returns The path to save to, or `null` when the user cancels. The file is
 *   not created.
 */
export function pickSaveFile(filters: readonly Filter[], defaultPath?: string,
                             defaultName?: string, title?: string,
                             acceptLabel?: string, cancelLabel?: string,
                             options?: DialogOptions): Promise<string | null>;
