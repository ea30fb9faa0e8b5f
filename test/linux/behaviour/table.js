'use strict';
// One behaviour table for every Linux provider: each row is a function with
// its settings, what the dialog then shows (one record, whatever the
// provider), how the user answers it and what the call returns. Each
// provider's test file in this folder runs the table through an adapter
// that reads what its dialog was given (the stand-in portal's record of the
// call, our GTK chooser's report, a tool's arguments on its recording
// stand-in, the window X shows) and answers as that provider's user would.
//
// An adapter is { name, ignores, unobserved, untold, currentFirst,
// ownerWindow(), show(row, start) }:
// - `ignores`: the settings that the provider cannot honour, each with why
//   (a column, or `column/function` for one function only, or one of the
//   further settings of a row's `options`). Their cells must show as
//   without the setting, and the call must still settle as the row says:
//   ignored, not failed.
// - `unobserved`: the columns that the adapter cannot read, each with why.
//   Every other column is checked.
// - `untold` (optional): what the provider cannot tell of the user's
//   choice, each with why: `filterIndex` (the result's is then null) or
//   `choices` (each comes back at its initial value).
// - `currentFirst` (optional): the provider shows the current filter first
//   among the filters (the tools that select their first by themselves).
// - `ownTitles` (optional): why the provider's dialog without a title of
//   the caller's gets none of ours (its own then shows: the portal's
//   backends choose theirs).
// - `ownerWindow()`: a window for the rows with an owner, { option, id }:
//   the option to pass and the id the dialog is to show.
// - `show(row, start)`: `start(options)` makes the row's call with those
//   options (a signal, say) laid over the row's; the adapter answers the
//   dialog as `row.answer` says, and resolves with { shown, value }: the
//   dialog's record (the columns below) and what the call returned.
//

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { guarded } = require('../../../scripts/guard');
const { callWithOptions } = require('../helpers');

// What a dialog shows, and the value of each column when its setting is
// not given.
const UNSET = {
  action: undefined,  // 'open', 'folder' or 'save': always given
  multiple: false,
  title: null,  // the provider's own (see KIND for ours)
  filters: undefined,  // [{ name, patterns }]: always given
  currentFilter: undefined,  // a filter's name, or null: always given
  folder: null,  // where it opens, when not where it would by itself
  name: null,  // the save dialog's preset name
  acceptLabel: null,  // the provider's own
  cancelLabel: null,
  owner: null,  // the window it is modal to, as an X window id
  overwrite: false,  // it asks before a file is replaced
  showHidden: false,  // hidden files and folders are listed
  // The check boxes and lists shown, [{ id, label, items: [{ id, label }],
  // initial }]: a check box has no items and a boolean initial value, a
  // list its initial item's id.
  choices: [],
};
const COLUMNS = Object.keys(UNSET);

const ALL_FILES = { name: 'All files', patterns: ['*'] };
const IMAGES = { name: 'Images', patterns: ['*.[pP][nN][gG]',
  '*.[Jj][Pp][Gg]'] };
const TEXT = { name: 'Text é', patterns: ['*.[tT][xX][tT]'] };
const IMAGE_FILTER = { name: 'Images', extensions: 'png,JPG' };
const TEXT_FILTER = { name: 'Text é', extensions: 'txt' };

// The files and folders the rows name, made under `dir`.
function makeFixture(dir) {
  const root = fs.mkdtempSync(path.join(dir, 'behaviour é '));
  const fixture = {
    root,
    pick: path.join(root, 'pick'),
    folders: path.join(root, 'folders'),
    saves: path.join(root, 'saves'),
    missing: path.join(root, 'missing'),
    file: path.join(root, 'a file.txt'),
  };
  for (const folder of [fixture.pick, path.join(fixture.folders, 'a é'),
    path.join(fixture.folders, 'b'), fixture.saves]) {
    fs.mkdirSync(folder, { recursive: true });
  }
  for (const file of [path.join(fixture.pick, 'one café.png'),
    path.join(fixture.pick, 'two.txt'), fixture.file]) {
    fs.writeFileSync(file, 'x\n');
  }
  return fixture;
}

// A dialog of the kind of each function, nothing else set: a title a
// desktop user expects, not the program's name.
const KIND = {
  pickFile: { action: 'open', multiple: false, filters: [ALL_FILES],
    currentFilter: 'All files', title: 'Open File' },
  pickFiles: { action: 'open', multiple: true, filters: [ALL_FILES],
    currentFilter: 'All files', title: 'Open Files' },
  pickDirectory: { action: 'folder', multiple: false, filters: [],
    currentFilter: null, title: 'Select Folder' },
  pickDirectories: { action: 'folder', multiple: true, filters: [],
    currentFilter: null, title: 'Select Folders' },
  pickSaveFile: { action: 'save', multiple: false, filters: [ALL_FILES],
    currentFilter: 'All files', overwrite: true, title: 'Save File' },
};

// The choices of the rows with further settings, as given and as shown.
const CHOICES = [
  { id: 'strip', label: 'Strip metadata é', value: true },
  { id: 'size', label: 'Size', value: 'large', values: [
    { id: 'small', label: 'Small' }, { id: 'large', label: 'Large_1' }] },
];
const CHOICES_SHOWN = [
  { id: 'strip', label: 'Strip metadata é', items: [], initial: true },
  { id: 'size', label: 'Size', items: [{ id: 'small', label: 'Small' },
    { id: 'large', label: 'Large_1' }], initial: 'large' },
];
const INITIAL_CHOICES = { strip: true, size: 'large' };

// The rows. `args` are the call's positional arguments, `owner` 'window'
// for a window of the adapter's or 'zero' for a handle of zeros (no owner);
// `shows` is what differs from an unset dialog of the function's kind;
// `options` the further settings, and `effects` what each of them makes
// differ (unless the adapter ignores it); `answer` is { cancel: true },
// { choose: paths } (several: every entry of the folder the dialog opens
// in) or { accept: true } (the save dialog as it stands), with `change`
// what the user sets before (`filterIndex`, null for "All files", and
// `choices`' values) where the provider shows it; `returns` the call's
// value (a list in any order), for the object form as a provider that
// tells everything gives it.
function rows(f) {
  const photo = path.join(f.pick, 'one café.png');
  const pickFiles = [photo, path.join(f.pick, 'two.txt')];
  const folderA = path.join(f.folders, 'a é');
  return [
    { what: 'one file, nothing set', fn: 'pickFile', args: [[]],
      shows: {}, answer: { cancel: true }, returns: null },
    { what: 'one file, every setting: filters ("All files" last, the first ' +
      'current), folder, title, labels',
    fn: 'pickFile', args: [[IMAGE_FILTER, TEXT_FILTER], f.pick, 'Photo é',
      'Take_it', 'No_thanks'],
    shows: { filters: [IMAGES, TEXT, ALL_FILES], currentFilter: 'Images',
      folder: f.pick, title: 'Photo é', acceptLabel: 'Take_it',
      cancelLabel: 'No_thanks' },
    answer: { choose: [photo] }, returns: photo },
    { what: 'several files, both chosen', fn: 'pickFiles',
      args: [[], f.pick, 'Several'], shows: { folder: f.pick,
        title: 'Several' }, answer: { choose: pickFiles },
      returns: pickFiles },
    { what: 'one folder, with an accept label', fn: 'pickDirectory',
      args: [f.folders, 'Folder é', 'Use it'], shows: { folder: f.folders,
        title: 'Folder é', acceptLabel: 'Use it' },
      answer: { choose: [folderA] }, returns: folderA },
    { what: 'several folders, one chosen', fn: 'pickDirectories',
      args: [f.folders, 'Folders'], shows: { folder: f.folders,
        title: 'Folders' }, answer: { choose: [path.join(f.folders, 'b')] },
      returns: [path.join(f.folders, 'b')] },
    { what: 'save, every setting: filters, folder, name, title, labels',
      fn: 'pickSaveFile', args: [[TEXT_FILTER], f.saves, 'report 1.csv',
        'Save é', 'Keep_it', 'Drop_it'],
      shows: { filters: [TEXT, ALL_FILES], currentFilter: 'Text é',
        folder: f.saves, name: 'report 1.csv', title: 'Save é',
        acceptLabel: 'Keep_it', cancelLabel: 'Drop_it' },
      answer: { accept: true }, returns: path.join(f.saves, 'report 1.csv') },
    { what: 'empty texts keep the dialog\'s own', fn: 'pickFiles',
      args: [[], '', '', '', ''], shows: {}, answer: { cancel: true },
      returns: null },
    { what: 'a default folder that is not there is left out', fn: 'pickFile',
      args: [[IMAGE_FILTER], f.missing, 'Missing'],
      shows: { filters: [IMAGES, ALL_FILES], currentFilter: 'Images',
        title: 'Missing' }, answer: { cancel: true }, returns: null },
    { what: 'a default path that is a file is left out', fn: 'pickDirectory',
      args: [f.file, 'A file'], shows: { title: 'A file' },
      answer: { cancel: true }, returns: null },
    { what: 'a relative default folder is made absolute',
      fn: 'pickDirectories', args: [path.relative(process.cwd(), f.folders),
        'Relative'], shows: { folder: f.folders, title: 'Relative' },
      answer: { cancel: true }, returns: null },
    { what: 'an owner window', fn: 'pickDirectory', args: [undefined, 'Owned'],
      owner: 'window', shows: { title: 'Owned', owner: 'window' },
      answer: { cancel: true }, returns: null },
    { what: 'an owner handle of zeros is no owner', fn: 'pickSaveFile',
      args: [[], f.saves, 'zero.txt', 'Not owned'], owner: 'zero',
      shows: { folder: f.saves, name: 'zero.txt', title: 'Not owned' },
      answer: { cancel: true }, returns: null },
    { what: 'texts with lone surrogates show U+FFFD in their place',
      fn: 'pickSaveFile', args: [[{ name: 'a\uD800b', extensions: 'txt' }],
        f.saves, 'n\uD800', 't\uDFFF'],
      shows: { filters: [{ name: 'a\uFFFDb', patterns: TEXT.patterns },
        ALL_FILES], currentFilter: 'a\uFFFDb', folder: f.saves,
      name: 'n\uFFFD.txt', title: 't\uFFFD' }, answer: { cancel: true },
      returns: null },
    { what: 'save: a name without an extension takes the current filter\'s ' +
      'first', fn: 'pickSaveFile', args: [[IMAGE_FILTER, TEXT_FILTER],
      f.saves, 'report é', 'Extension'], options: { filterIndex: 1 },
    effects: { filterIndex: { currentFilter: 'Text é' } },
    shows: { filters: [IMAGES, TEXT, ALL_FILES], currentFilter: 'Images',
      folder: f.saves, name: 'report é.txt', title: 'Extension' },
    answer: { accept: true }, returns: path.join(f.saves, 'report é.txt') },
    { what: 'save: the first of the filter\'s extensions', fn: 'pickSaveFile',
      args: [[{ name: 'CSV', extensions: 'csv,txt' }], f.saves, 'table'],
      shows: { filters: [{ name: 'CSV', patterns: ['*.[cC][sS][vV]',
        '*.[tT][xX][tT]'] }, ALL_FILES], currentFilter: 'CSV',
      folder: f.saves, name: 'table.csv' }, answer: { cancel: true },
      returns: null },
    { what: 'one file with every further setting, left as they opened',
      fn: 'pickFile', args: [[IMAGE_FILTER, TEXT_FILTER], f.pick, 'Further'],
      options: { filterIndex: 1, choices: CHOICES, showHidden: true,
        addToRecent: false, rememberAs: 'photos é', overwritePrompt: false },
      effects: { filterIndex: { currentFilter: 'Text é' },
        choices: { choices: CHOICES_SHOWN }, showHidden: { showHidden: true } },
      shows: { filters: [IMAGES, TEXT, ALL_FILES], currentFilter: 'Images',
        folder: f.pick, title: 'Further' },
      answer: { choose: [photo] },
      returns: { path: photo, filterIndex: 1, choices: INITIAL_CHOICES } },
    { what: 'save without the overwrite question, the filter and the ' +
      'choices changed by the user', fn: 'pickSaveFile',
    args: [[IMAGE_FILTER, TEXT_FILTER], f.saves, 'further.txt',
      'Further save'],
    options: { overwritePrompt: false, choices: CHOICES },
    effects: { overwritePrompt: { overwrite: false },
      choices: { choices: CHOICES_SHOWN } },
    shows: { filters: [IMAGES, TEXT, ALL_FILES], currentFilter: 'Images',
      folder: f.saves, name: 'further.txt', title: 'Further save' },
    answer: { accept: true, change: { filterIndex: 1,
      choices: { strip: false, size: 'small' } } },
    returns: { path: path.join(f.saves, 'further.txt'), filterIndex: 1,
      choices: { strip: false, size: 'small' } } },
    { what: 'details of several files', fn: 'pickFiles',
      args: [[], f.pick, 'Details'], options: { details: true }, effects: {},
      shows: { folder: f.pick, title: 'Details' }, answer: { choose: pickFiles },
      returns: { paths: pickFiles, filterIndex: null } },
    { what: 'details of one file, "All files" chosen by the user',
      fn: 'pickFile', args: [[IMAGE_FILTER], f.pick, 'All of them'],
      options: { details: true, filterIndex: 0 }, effects: {},
      shows: { filters: [IMAGES, ALL_FILES], currentFilter: 'Images',
        folder: f.pick, title: 'All of them' },
      answer: { choose: [pickFiles[1]], change: { filterIndex: null } },
      returns: { path: pickFiles[1], filterIndex: null } },
    { what: 'a folder\'s details: no filter, whatever filterIndex says',
      fn: 'pickDirectory', args: [f.folders, 'Folder details'],
      options: { details: true, filterIndex: 5, showHidden: false },
      effects: {}, shows: { folder: f.folders, title: 'Folder details' },
      answer: { choose: [folderA] },
      returns: { path: folderA, filterIndex: null } },
  ];
}

// The positions of the text settings in each function's arguments.
const POSITIONS = {
  pickFile: { title: 2, acceptLabel: 3, cancelLabel: 4 },
  pickFiles: { title: 2, acceptLabel: 3, cancelLabel: 4 },
  pickDirectory: { title: 1, acceptLabel: 2, cancelLabel: 3 },
  pickDirectories: { title: 1, acceptLabel: 2, cancelLabel: 3 },
  pickSaveFile: { title: 3, acceptLabel: 4, cancelLabel: 5 },
};

// The row's text for a setting (title, acceptLabel, cancelLabel), or
// undefined.
const argumentOf = (row, setting) => row.args[POSITIONS[row.fn][setting]];

// The text a label shows: GTK (the portal's backend too) reads `_` as the
// mark of the next character's mnemonic, and `__` as a `_`.
const labelText = (label) => label.replace(/_(.)/g, '$1');

const sortedList = (list) => [...list].sort();
function sorted(value) {
  if (Array.isArray(value)) return sortedList(value);
  if (value && Array.isArray(value.paths)) {
    return { ...value, paths: sortedList(value.paths) };
  }
  return value;
}

// The further settings a row can have.
const FURTHER_SETTINGS = ['showHidden', 'overwritePrompt', 'addToRecent',
  'rememberAs', 'filterIndex', 'choices', 'details'];

// Whether `column` is ignored for the row's function, and why.
function ignoredWhy(adapter, row, column) {
  return adapter.ignores[`${column}/${row.fn}`] ?? adapter.ignores[column];
}

// What the row's dialog shows for the adapter: its settings' cells, each
// further setting's effects unless the adapter ignores it, and the current
// filter first for an adapter that shows it so.
function expectedShown(adapter, row) {
  const expected = { ...UNSET, ...KIND[row.fn], ...row.shows };
  if (adapter.ownTitles && !argumentOf(row, 'title')) expected.title = null;
  for (const [setting, effect] of Object.entries(row.effects ?? {})) {
    if (!(setting in adapter.ignores)) Object.assign(expected, effect);
  }
  if (adapter.currentFirst) {
    const at = expected.filters.findIndex((filter) =>
      filter.name === expected.currentFilter);
    if (at > 0) {
      expected.filters = [expected.filters[at],
        ...expected.filters.filter((_, i) => i !== at)];
    }
  }
  return expected;
}

// What the row's call returns through the adapter: for the object form,
// null for a filter it cannot tell, the initial values for choices it
// cannot tell or does not show.
function expectedValue(adapter, row) {
  const { returns } = row;
  if (returns === null || typeof returns !== 'object' ||
    Array.isArray(returns)) return returns;
  const value = { ...returns };
  const untold = adapter.untold ?? {};
  if ('filterIndex' in untold) value.filterIndex = null;
  if ('choices' in value && ('choices' in untold || 'choices' in
    adapter.ignores)) value.choices = INITIAL_CHOICES;
  return value;
}

// Runs every row through the adapter.
async function runTable(adapter, fixture) {
  for (const name of Object.keys({ ...adapter.ignores,
    ...adapter.unobserved })) {
    assert.ok(COLUMNS.includes(name.split('/')[0]) ||
      FURTHER_SETTINGS.includes(name), `no column or setting ${name}`);
  }
  for (const name of Object.keys(adapter.untold ?? {})) {
    assert.ok(['filterIndex', 'choices'].includes(name), `nothing ${name}`);
  }
  assert.ok(!('title' in (adapter.ignores ?? {})), 'titles are honoured');
  for (const row of rows(fixture)) {
    const what = `${adapter.name}: ${row.what}`;
    const owner = row.owner === 'window' ? await adapter.ownerWindow() :
      row.owner === 'zero' ? { option: Buffer.alloc(8), id: null } : null;
    const start = (options = {}) => callWithOptions(row.fn,
      { ...(owner ? { owner: owner.option } : {}), ...row.options,
        ...options }, row.args);
    const { shown, value } = await guarded(what, adapter.show(row, start));
    const expected = expectedShown(adapter, row);
    if (expected.owner === 'window') expected.owner = owner.id;
    for (const column of COLUMNS) {
      if (column in adapter.unobserved) continue;
      const ignored = ignoredWhy(adapter, row, column) !== undefined;
      assert.deepEqual(shown[column], ignored ? UNSET[column] :
        expected[column], `${what}: ${column}${ignored ? ' (ignored)' : ''}`);
    }
    assert.deepEqual(sorted(value), sorted(expectedValue(adapter, row)),
      `${what}: returns`);
  }
}

// The row's choices whose labels are in `texts` (a provider that has no
// place for choices shows them nowhere), as the choices column lists them.
function choicesFoundIn(texts, row) {
  return CHOICES_SHOWN.filter((choice) => (row.options?.choices ?? [])
    .some((given) => given.id === choice.id) &&
    texts.some((text) => text.includes(choice.label)));
}

// What a stand-in answers for the row: the chosen paths, or none for a
// cancel; the save dialog accepted gives its folder and name.
function answeredPaths(row) {
  if (row.answer.cancel) return null;
  if (row.answer.accept) {
    return [path.join(row.args[1], row.shows.name ?? row.args[2])];
  }
  return row.answer.choose;
}

module.exports = {
  rows, runTable, makeFixture, labelText, answeredPaths, argumentOf,
  choicesFoundIn, COLUMNS, UNSET,
};
