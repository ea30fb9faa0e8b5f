'use strict';
// The behaviour table (table.js) against the portal provider, on our
// stand-in portal: what a dialog shows is what the portal was asked for,
// and the stand-in answers each call as the row's user does.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { pathToFileURL } = require('node:url');
const { useFakePortal } = require('../helpers');
const {
  runTable, makeFixture, labelText, answeredPaths, argumentOf,
} = require('./table');

let fixture;
const fake = useFakePortal('behaviour-portal', ({ session }) => {
  fixture = makeFixture(session.dir);
});

// The options the module may send; anything else is a fault.
const KNOWN_OPTIONS = ['handle_token', 'multiple', 'directory', 'filters',
  'current_filter', 'current_folder', 'current_name', 'accept_label',
  'choices'];

// A byte-string option: its text, which must end with its NUL.
function byteString(value) {
  if (value === undefined) return null;
  assert.equal(value.nul, true, 'a byte string ends with its NUL');
  return value.bytes;
}

// A setting the portal has no place for is shown nowhere: its text, should
// it be anywhere in the call, else null.
const foundIn = (call, text) =>
  (text && JSON.stringify(call).includes(JSON.stringify(text).slice(1, -1))
    ? text : null);

// The dialog the portal was asked for.
function shownBy(call, row) {
  const { options } = call;
  for (const key of Object.keys(options)) {
    assert.ok(KNOWN_OPTIONS.includes(key), `an option ${key}`);
  }
  // The token that names the request's path, known before the reply.
  assert.match(options.handle_token, /^tessaly\d+_[0-9a-f]{16}$/);
  assert.ok(call.handle.endsWith(`/${options.handle_token}`));
  const filters = (options.filters ?? []).map(([name, rules]) => ({ name,
    patterns: rules.map(([kind, pattern]) => {
      assert.equal(kind, 0, 'glob patterns');
      return pattern;
    }) }));
  // Without current_filter the dialog shows the first.
  let currentFilter = filters[0]?.name ?? null;
  if (options.current_filter !== undefined) {
    const [name] = options.current_filter;
    const listed = filters.find((filter) => filter.name === name);
    assert.deepEqual(options.current_filter, [name, listed.patterns.map(
      (pattern) => [0, pattern])], 'the current filter is one of the list');
    currentFilter = name;
  }
  // A check box has no items and "true" or "false" at first; a list one of
  // its items' ids.
  const choices = (options.choices ?? []).map(([id, label, items,
    initial]) => {
    const listed = items.map(([itemId, itemLabel]) => ({ id: itemId,
      label: itemLabel }));
    if (items.length === 0) assert.match(initial, /^(true|false)$/);
    else assert.ok(listed.some((item) => item.id === initial), initial);
    return { id, label, items: listed,
      initial: items.length === 0 ? initial === 'true' : initial };
  });
  assert.equal(foundIn(call, row.options?.rememberAs), null,
    'the portal has no place for rememberAs');
  const parent = call.parent.match(/^x11:([0-9a-f]+)$/);
  assert.ok(call.parent === '' || parent, `parent window ${call.parent}`);
  return {
    action: call.method === 'SaveFile' ? 'save' :
      options.directory ? 'folder' : 'open',
    multiple: options.multiple === true,
    title: call.title === '' ? null : call.title,
    filters,
    currentFilter,
    folder: byteString(options.current_folder),
    name: options.current_name ?? null,
    acceptLabel: options.accept_label === undefined ? null :
      labelText(options.accept_label),
    cancelLabel: foundIn(call, argumentOf(row, 'cancelLabel')),
    owner: parent ? parseInt(parent[1], 16) : null,
    choices,
  };
}

// The results the portal's GTK backend gives beside the URIs (as measured
// with the real one): the filter current when the user accepted, and every
// choice's value; as the dialog opened, unless the row's user changed them.
function resultsFor(call, row) {
  const { options } = call;
  const change = row.answer.change ?? {};
  const filters = options.filters ?? [];
  let current = options.current_filter;
  if ('filterIndex' in change) {
    current = filters[change.filterIndex ?? filters.length - 1];
  }
  const results = {};
  if (current !== undefined) results.current_filter = ['(sa(us))', current];
  if (options.choices !== undefined) {
    results.choices = ['a(ss)', options.choices.map(([id, , , initial]) => {
      const changed = change.choices?.[id];
      return [id, changed === undefined ? initial : String(changed)];
    })];
  }
  return results;
}

const portalAdapter = {
  name: 'portal',
  ownTitles: 'the portal\'s backends choose their own',
  ignores: { cancelLabel: 'the portal has no cancel label',
    showHidden: 'the portal has no option for it',
    overwritePrompt: 'the portal asks before a file is replaced, always',
    addToRecent: 'the portal has no option for it',
    rememberAs: 'the portal has no option for it' },
  unobserved: { overwrite: 'the portal asks before a file is replaced by ' +
    'itself: nothing of it is passed',
  showHidden: 'the portal has no option for it: the call\'s options are ' +
    'checked against those it knows' },
  ownerWindow: () => ({ option: 0x3a00007n, id: 0x3a00007 }),
  async show(row, start) {
    const promise = start();
    const call = await fake.portal.callOf(promise);
    const paths = answeredPaths(row);
    if (paths === null) {
      fake.portal.respond(call.handle, 1);
    } else {
      fake.portal.respondWith(call.handle, 0, { uris: ['as',
        paths.map((p) => pathToFileURL(p).href)], ...resultsFor(call, row) });
    }
    const value = await promise;
    assert.equal((await fake.portal.next('client-gone')).name, call.sender);
    return { shown: shownBy(call, row), value };
  },
};

test('the behaviour table on the stand-in portal', () =>
  runTable(portalAdapter, fixture));
