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
 * the window the dialog is modal to, and the dialog's further settings.
 * With `details: true`, or with `choices`, an accepted call fulfils with an
 * object ({@link PathDetails}, {@link PathsDetails}) instead of the path or
 * paths alone.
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

/** One value of a drop-down list. */
export interface ChoiceValue {
  /** What the fulfilment names the value by; unique within its list. */
  id: string;
  /** What the list shows. */
  label: string;
}

/** A check box beside the dialog's own controls. */
export interface CheckBoxChoice {
  /** The key of its state in the fulfilment's `choices`; unique, not empty. */
  id: string;
  /** The text beside the box. */
  label: string;
  values?: undefined;
  /** Checked when the dialog opens; default `false`. */
  value?: boolean;
}

/** A drop-down list beside the dialog's own controls. */
export interface ListChoice {
  /** The key of its value in the fulfilment's `choices`; unique, not empty. */
  id: string;
  /** The text shown with the list. */
  label: string;
  /** Its values, in order: 1 to 64 of them. */
  values: readonly ChoiceValue[];
  /** The id of the value selected when the dialog opens; default the first. */
  value?: string;
}

/** At most 16 per dialog. */
export type Choice = CheckBoxChoice | ListChoice;

/**
 * The state the user left each choice in: its id to a boolean for a check
 * box, to the chosen value's id for a list.
 */
export type ChoiceStates = Record<string, boolean | string>;

/**
 * What may follow a function's positional arguments. Anything there that is
 * not an object is ignored. Every field is checked before a dialog shows; a
 * wrong one throws Node's error for it (a `TypeError` with the code
 * `'ERR_INVALID_ARG_TYPE'` or `'ERR_INVALID_ARG_VALUE'`, a `RangeError` with
 * `'ERR_OUT_OF_RANGE'`), naming its path (`options.choices[2].values[0].id`).
 * They are read in the order below, and the first error stands.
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
  /** Hidden files and folders are listed too. Default `false`. */
  showHidden?: boolean;
  /**
   * `false`: the save dialog does not ask before the user picks a file that
   * exists. Default `true`. Read by every function, used by
   * {@link pickSaveFile} only.
   */
  overwritePrompt?: boolean;
  /**
   * `false`: the choice is not added to the system's list of recent
   * files. Default `true`.
   */
  addToRecent?: boolean;
  /**
   * A name for the dialog's purpose (not empty): the folder it opens in,
   * and its size and place, are remembered per name, so that dialogs of
   * different purposes do not share them.
   */
  rememberAs?: string;
  /**
   * The index of the filter selected when the dialog opens (an integer
   * below `filters.length`); default the first. The folder functions have
   * no filters and ignore it (only its type is checked).
   */
  filterIndex?: number;
  /**
   * Check boxes and drop-down lists that the dialog shows beside its own
   * controls. When given, an accepted call fulfils with the object form,
   * whose `choices` holds the state the user left each in.
   */
  choices?: readonly Choice[];
  /**
   * `true`: an accepted call fulfils with the object form, which also
   * tells the filter selected when the user accepted. Default `false`.
   */
  details?: boolean;
}

/** Options that make an accepted call fulfil with the object form. */
export type DetailsOptions = DialogOptions & { details: true };
/** Options with choices: the object form, with their states. */
export type ChoicesOptions = DialogOptions & { choices: readonly Choice[] };
/** Options that keep the plain form: the path or paths alone. */
export type PlainOptions =
    DialogOptions & { details?: false; choices?: undefined };

/** The object form of an accepted call that yields one path. */
export interface PathDetails {
  /** The chosen path. */
  path: string;
  /**
   * The index in `filters` of the filter selected when the user accepted;
   * `null` for "All files", for the folder functions, and where the system
   * does not tell.
   */
  filterIndex: number | null;
  /** The state of each choice, when choices were given. */
  choices?: ChoiceStates;
}

/** The object form of an accepted call that yields several paths. */
export interface PathsDetails {
  /** The chosen paths, as the plain form has them. */
  paths: string[];
  /** As in {@link PathDetails}. */
  filterIndex: number | null;
  /** The state of each choice, when choices were given. */
  choices?: ChoiceStates;
}

/** The object form when choices were given: `choices` is always there. */
export type WithChoices<Details> = Details & { choices: ChoiceStates };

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
 * @param options A signal that closes the dialog, its owner window, and the
 *   further settings.
 * @returns The chosen file's path, or `null` when the user cancels; with
 *   `details: true` or `choices`, a {@link PathDetails} instead of the path.
 */
export function pickFile(
  filters: readonly Filter[],
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: ChoicesOptions): Promise<WithChoices<PathDetails> | null>;
export function pickFile(
  filters: readonly Filter[],
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: DetailsOptions): Promise<PathDetails | null>;
export function pickFile(
  filters: readonly Filter[],
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: PlainOptions): Promise<string | null>;
export function pickFile(
  filters: readonly Filter[],
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: DialogOptions): Promise<string | PathDetails | null>;

/**
 * Shows the open dialog for several existing files. Arguments as for
 * {@link pickFile}.
 *
 * @returns The chosen files' paths in the order the Shell reports them, or
 *   `null` (never an empty array) when the user cancels; with
 *   `details: true` or `choices`, a {@link PathsDetails} instead of the
 *   paths.
 */
export function pickFiles(
  filters: readonly Filter[],
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: ChoicesOptions): Promise<WithChoices<PathsDetails> | null>;
export function pickFiles(
  filters: readonly Filter[],
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: DetailsOptions): Promise<PathsDetails | null>;
export function pickFiles(
  filters: readonly Filter[],
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: PlainOptions): Promise<string[] | null>;
export function pickFiles(
  filters: readonly Filter[],
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: DialogOptions): Promise<string[] | PathsDetails | null>;

/**
 * Shows the open dialog switched to picking one folder.
 *
 * @param defaultPath The folder to open in when the user has no recent
 *   folder for this dialog; forward slashes are accepted.
 * @param title The window title.
 * @param acceptLabel The label of the accept button.
 * @param cancelLabel The label of the cancel button.
 * @param options A signal that closes the dialog, its owner window, and the
 *   further settings (`filterIndex` is ignored: there are no filters).
 * @returns The chosen folder's path, or `null` when the user cancels; with
 *   `details: true` or `choices`, a {@link PathDetails} (its `filterIndex`
 *   `null`) instead of the path.
 */
export function pickDirectory(
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: ChoicesOptions): Promise<WithChoices<PathDetails> | null>;
export function pickDirectory(
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: DetailsOptions): Promise<PathDetails | null>;
export function pickDirectory(
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: PlainOptions): Promise<string | null>;
export function pickDirectory(
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: DialogOptions): Promise<string | PathDetails | null>;

/**
 * Shows the open dialog switched to picking several folders. Arguments as
 * for {@link pickDirectory}.
 *
 * @returns The chosen folders' paths, or `null` when the user cancels; with
 *   `details: true` or `choices`, a {@link PathsDetails} (its `filterIndex`
 *   `null`) instead of the paths.
 */
export function pickDirectories(
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: ChoicesOptions): Promise<WithChoices<PathsDetails> | null>;
export function pickDirectories(
  defaultPath: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: DetailsOptions): Promise<PathsDetails | null>;
export function pickDirectories(
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: PlainOptions): Promise<string[] | null>;
export function pickDirectories(
  defaultPath?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: DialogOptions): Promise<string[] | PathsDetails | null>;

/**
 * Shows the save dialog.
 *
 * @param filters The file types to offer, as for {@link pickFile}; the
 *   first extension of the filter selected when the dialog opens is added
 *   to a name typed without one.
 * @param defaultPath The folder to open in, as for {@link pickFile}.
 * @param defaultName The file name put into the name box.
 * @param title The window title.
 * @param acceptLabel The label of the accept button.
 * @param cancelLabel The label of the cancel button.
 * @param options A signal that closes the dialog, its owner window, and the
 *   further settings.
 * @returns The path to save to, or `null` when the user cancels; with
 *   `details: true` or `choices`, a {@link PathDetails} instead of the path.
 *   The file is not created.
 */
export function pickSaveFile(
  filters: readonly Filter[],
  defaultPath: string | undefined,
  defaultName: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: ChoicesOptions): Promise<WithChoices<PathDetails> | null>;
export function pickSaveFile(
  filters: readonly Filter[],
  defaultPath: string | undefined,
  defaultName: string | undefined,
  title: string | undefined,
  acceptLabel: string | undefined,
  cancelLabel: string | undefined,
  options: DetailsOptions): Promise<PathDetails | null>;
export function pickSaveFile(
  filters: readonly Filter[],
  defaultPath?: string,
  defaultName?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: PlainOptions): Promise<string | null>;
export function pickSaveFile(
  filters: readonly Filter[],
  defaultPath?: string,
  defaultName?: string,
  title?: string,
  acceptLabel?: string,
  cancelLabel?: string,
  options?: DialogOptions): Promise<string | PathDetails | null>;

/** The icon of a message box, where the platform has one. */
export type MessageBoxType = 'none' | 'info' | 'warning' | 'error' | 'question';

/** What {@link showMessageBox} shows, with Electron's names and meanings. */
export interface MessageBoxOptions {
  /** The main text; the one field required. */
  message: string;
  /** The icon shown where the platform has one. Default `'none'`. */
  type?: MessageBoxType;
  /** The window's title. */
  title?: string;
  /** A secondary text under the message. */
  detail?: string;
  /**
   * The buttons' labels, in the order shown, as given (no character is
   * taken as an access key). 1 to 16 labels, none empty; default `["OK"]`.
   */
  buttons?: readonly string[];
  /** The index of the button that Return presses. Default 0. */
  defaultId?: number;
  /**
   * The index that Escape or closing the window gives. Default: the first
   * button labelled "Cancel" or "No" (any letter case), else 0.
   */
  cancelId?: number;
  /** A check box under the message, with this label. */
  checkboxLabel?: string;
  /** The check box is checked at first. Default `false`. */
  checkboxChecked?: boolean;
  /** As for the file dialogs: closes the box and rejects with `AbortError`. */
  signal?: AbortSignal;
  /** As for the file dialogs: the native window the box is modal to. */
  owner?: Uint8Array | bigint;
}

/** The user's answer to a message box. */
export interface MessageBoxResult {
  /** The index of the button pressed (`cancelId` for Escape or closing). */
  response: number;
  /**
   * The check box's state when the box closed; as given where the provider
   * has no check box (zenity).
   */
  checkboxChecked: boolean;
}

/**
 * Shows a message box, or asks a question, with buttons of the caller's.
 * Wrong fields throw Node's errors synchronously (`ERR_INVALID_ARG_TYPE`,
 * `ERR_INVALID_ARG_VALUE`, `ERR_OUT_OF_RANGE` for an id outside `buttons`).
 * @returns The answer; rejected with `AbortError` when `signal` closes the
 *   box, and with an `Error` whose message says what failed otherwise.
 */
export function showMessageBox(
  options: MessageBoxOptions): Promise<MessageBoxResult>;
