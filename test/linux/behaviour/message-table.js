'use strict';
// The behaviour table of message boxes, for every Linux provider that has
// them: each row is a call of showMessageBox, what the box then shows (one
// record, whatever the provider), how the user answers it and what the
// call returns. A provider that cannot show a row's box (more buttons than
// it has, a default it cannot make so) is passed over for it: with that
// provider alone, the call rejects with the chain's message naming why.
//
// An adapter is { name, ignores, unobserved, ownerWindow(), show(row,
// start) }, as the file dialogs' table (table.js) has them: `ignores` the
// columns it cannot honour (their cells show as unset, the call settles
// all the same: the check box then comes back as given), `unobserved` the
// columns it cannot read; `show` answers as `row.answer` says ('default':
// Return, 'cancel': Escape, { button: i }: that button, { check: true }:
// the check box ticked, then Return) and resolves with { shown, value }.

const assert = require('node:assert/strict');
const { guarded } = require('../../../scripts/guard');
const { tessaly } = require('../helpers');

// What a box shows, and each column's value when its setting is not given.
const UNSET = {
  type: 'none',  // the icon: 'none', 'info', 'warning', 'error', 'question'
  title: undefined,  // the type's word when none is given
  message: undefined,  // always given
  detail: null,
  buttons: ['OK'],  // the labels, in the order shown
  defaultButton: 'OK',  // the label of the button Return presses
  checkbox: null,  // { label, checked }
  owner: null,  // the window it is modal to, as an X window id
};
const COLUMNS = Object.keys(UNSET);

const TITLES = { none: 'Message', info: 'Information', warning: 'Warning',
  error: 'Error', question: 'Question' };

const FOUR = ['One', 'Two', 'Three', 'Four'];

// `passedOver`: the providers that cannot show the row's box, each with
// the reason the chain's message gives.
function rows() {
  return [
    { what: 'a message alone', options: { message: 'Plain é' },
      shows: {}, answer: 'default', returns: { response: 0 } },
    { what: 'a question with every setting, Escape', options: {
      type: 'question', title: 'Unsaved é', message: 'Save the changes?',
      detail: 'They are lost otherwise.',
      buttons: ['Save', "Don't save", 'Cancel'], checkboxLabel: 'Remember',
      checkboxChecked: true },
    shows: { checkbox: { label: 'Remember', checked: true } },
    answer: 'cancel', returns: { response: 2, checkboxChecked: true } },
    { what: 'an error of one button, Escape', options: { type: 'error',
      message: 'It broke.' }, shows: {}, answer: 'cancel',
    returns: { response: 0 } },
    { what: 'a warning of two buttons, Return', options: { type: 'warning',
      message: 'Delete it?', buttons: ['Delete', 'Keep'], cancelId: 1 },
    shows: {}, answer: 'default', returns: { response: 0 } },
    { what: 'the middle button pressed', options: { type: 'info',
      message: 'Which?', buttons: ['A', 'B', 'C'], cancelId: 2 },
    shows: {}, answer: { button: 1 }, returns: { response: 1 } },
    { what: 'labels with underscores and ampersands shown as given',
      options: { message: 'Go?', buttons: ['_Save & go', 'No'] },
      shows: {}, answer: 'default', returns: { response: 0 } },
    { what: 'the check box ticked', options: { message: 'Again?',
      buttons: ['OK', 'Cancel'], checkboxLabel: 'Do not ask' },
    shows: { checkbox: { label: 'Do not ask', checked: false } },
    answer: { check: true }, returns: { response: 0, checkboxChecked: true } },
    { what: 'an owner window', options: { message: 'Owned' }, owner: true,
      shows: {}, answer: 'default', returns: { response: 0 } },
    { what: 'four buttons, the last the default', options: { message: 'Four',
      buttons: FOUR, defaultId: 3, cancelId: 3 },
    passedOver: { kdialog: 'takes at most 3 buttons' },
    shows: {}, answer: 'default', returns: { response: 3 } },
    { what: 'a default in the middle', options: { message: 'Middle',
      buttons: FOUR, defaultId: 1, cancelId: 3 },
    passedOver: { kdialog: 'takes at most 3 buttons',
      zenity: 'cannot make that button the default' },
    shows: {}, answer: 'default', returns: { response: 1 } },
    { what: 'texts with lone surrogates show U+FFFD in their place',
      options: { title: 't\uDFFF', message: 'm\uD800', detail: 'd\uD800',
        buttons: ['b\uD800', 'Cancel'] },
      shows: { title: 't\uFFFD', message: 'm\uFFFD', detail: 'd\uFFFD',
        buttons: ['b\uFFFD', 'Cancel'], defaultButton: 'b\uFFFD' },
      answer: 'cancel', returns: { response: 1 } },
  ];
}

function expectedShown(adapter, row) {
  const { options } = row;
  const type = options.type ?? 'none';
  const buttons = options.buttons ?? ['OK'];
  const expected = { ...UNSET, type, title: options.title ?? TITLES[type],
    message: options.message, detail: options.detail ?? null, buttons,
    defaultButton: buttons[options.defaultId ?? 0], ...row.shows };
  for (const column of Object.keys(adapter.ignores)) {
    expected[column] = UNSET[column];
  }
  return expected;
}

// A provider without a check box gives back its state as given.
function expectedValue(adapter, row) {
  const given = row.options.checkboxChecked === true;
  const value = { checkboxChecked: given, ...row.returns };
  if ('checkbox' in adapter.ignores) value.checkboxChecked = given;
  return value;
}

// Runs every row through the adapter.
async function runMessageTable(adapter) {
  for (const name of [...Object.keys(adapter.ignores),
    ...Object.keys(adapter.unobserved)]) {
    assert.ok(COLUMNS.includes(name), `no column ${name}`);
  }
  for (const row of rows()) {
    const what = `${adapter.name}: ${row.what}`;
    const owner = row.owner ? await adapter.ownerWindow() : null;
    const start = (options = {}) => tessaly.showMessageBox({ ...row.options,
      ...(owner ? { owner: owner.option } : {}), ...options });
    const reason = row.passedOver?.[adapter.name];
    if (reason !== undefined) {
      await guarded(what, assert.rejects(start(), { message:
        `No message box could be shown: ${adapter.name}: ${reason}.` }));
      continue;
    }
    const { shown, value } = await guarded(what, adapter.show(row, start));
    const expected = expectedShown(adapter, row);
    if (owner) expected.owner = owner.id;
    for (const column of COLUMNS) {
      if (column in adapter.unobserved) continue;
      assert.deepEqual(shown[column], expected[column], `${what}: ${column}`);
    }
    assert.deepEqual(value, expectedValue(adapter, row), `${what}: returns`);
  }
}

module.exports = { runMessageTable };
