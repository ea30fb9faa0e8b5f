'use strict';
// The dialog's further settings reaching the dialog, on the stand-in: the
// flags as Show sees them, the client GUID of a remembered name, the file
// type selected at first, the check boxes and lists set up; the object form
// of the fulfilment with what the user changed; and a call whose settings
// change nothing making exactly the calls it made without them.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const {
  sim, FUNCTIONS, withOptions, argumentsFor, call, fulfilment, rejection,
  startCase, endCase,
} = require('./helpers');

const FOS_OVERWRITEPROMPT = 0x2;
const FOS_DONTADDTORECENT = 0x02000000;
const FOS_FORCESHOWHIDDEN = 0x10000000;

const FILTERS = [
  { name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt,md' },
];
const TEXTS = { filters: FILTERS, title: 'Further settings' };

// The GUID that a remembered name gives the dialog: a name-based UUID,
// version 5 (the SHA-1 of our namespace's bytes and the name's UTF-8), as
// the Shell writes a GUID.
function guidOf(name) {
  const namespace = Buffer.from('6e5d1f3a8c2b4f7e9a413d2c7b9e0f15', 'hex');
  const hash = crypto.createHash('sha1').update(namespace)
    .update(Buffer.from(name, 'utf8')).digest();
  hash[6] = (hash[6] & 0x0f) | 0x50;
  hash[8] = (hash[8] & 0x3f) | 0x80;
  const hex = hash.subarray(0, 16).toString('hex').toUpperCase();
  return `{${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-` +
    `${hex.slice(16, 20)}-${hex.slice(20)}}`;
}

const check = (id, label, more = {}) => ({ id, label, ...more });
const list = (id, label, values, more = {}) => ({
  id, label, values: values.map(([valueId, valueLabel]) =>
    ({ id: valueId, label: valueLabel })), ...more,
});

// Three choices: control ids 2, 4 and 6 (the list's group 7).
const CHOICES = [
  check('readOnly', 'Open read-only'),
  check('preview', 'Preview ✓', { value: true }),
  list('format', 'Format', [['csv', 'CSV'], ['tsv', 'Tab-separated'],
    ['json', 'JSON']], { value: 'tsv' }),
];
const CONTROLS = [
  { kind: 'check', id: 2, label: 'Open read-only', checked: false },
  { kind: 'check', id: 4, label: 'Preview ✓', checked: true },
  { kind: 'group', id: 7, label: 'Format' },
  {
    kind: 'combo', id: 6, group: 7, selected: 2, items: [
      { id: 1, label: 'CSV' }, { id: 2, label: 'Tab-separated' },
      { id: 3, label: 'JSON' }],
  },
];

// What a test looks at in a shown dialog.
function seen(dialog) {
  const { options, clientGuid, fileTypeIndex, defaultExtension, controls,
    fileTypes } = dialog;
  return { options, clientGuid, fileTypeIndex, defaultExtension, controls,
    fileTypes };
}

// The dialog a call with these options shows, the user cancelling.
async function shownWith(fn, options) {
  const calls = startCase();
  const args = options === undefined ? argumentsFor(fn, TEXTS)
    : withOptions(fn, options, TEXTS);
  assert.equal(await fulfilment(calls, call(fn, args)), null, fn.name);
  const [dialog] = sim.shown();
  endCase(calls);
  return seen(dialog);
}

// [label, options, the changes from the dialog shown without them]
const SETTINGS = [
  ['showHidden', { showHidden: true },
    (fn, plain) => ({ options: plain.options | FOS_FORCESHOWHIDDEN })],
  ['addToRecent false', { addToRecent: false },
    (fn, plain) => ({ options: plain.options | FOS_DONTADDTORECENT })],
  // The only flag that a setting takes away, and only from a save dialog.
  ['overwritePrompt false', { overwritePrompt: false },
    (fn, plain) => (fn.name === 'pickSaveFile'
      ? { options: plain.options & ~FOS_OVERWRITEPROMPT } : {})],
  ['the three flags', { showHidden: true, addToRecent: false,
    overwritePrompt: false },
  (fn, plain) => ({
    options: (plain.options | FOS_FORCESHOWHIDDEN | FOS_DONTADDTORECENT) &
      ~(fn.name === 'pickSaveFile' ? FOS_OVERWRITEPROMPT : 0),
  })],
  ['rememberAs', { rememberAs: 'export' },
    () => ({ clientGuid: guidOf('export') })],
  ['rememberAs, not ASCII', { rememberAs: 'Экспорт ✓ 𝄞' },
    () => ({ clientGuid: guidOf('Экспорт ✓ 𝄞') })],
  // The second filter, and its first extension as the default one; the
  // folder functions have no filters and ignore it.
  ['filterIndex', { filterIndex: 1 },
    (fn) => (fn.filters ? { fileTypeIndex: 2, defaultExtension: 'txt' } : {})],
  ['choices', { choices: CHOICES }, () => ({ controls: CONTROLS })],
  ['one list alone, its first value', {
    choices: [list('only', 'Only', [['a', 'A']])],
  }, () => ({
    controls: [{ kind: 'group', id: 3, label: 'Only' }, {
      kind: 'combo', id: 2, group: 3, selected: 1, items: [
        { id: 1, label: 'A' }],
    }],
  })],
  ['details', { details: true }, () => ({})],
];

test('each setting reaches the dialog of each function as the Shell sees it',
  async () => {
    for (const fn of FUNCTIONS) {
      const plain = await shownWith(fn, undefined);
      assert.equal(plain.clientGuid, '', fn.name);
      assert.deepEqual(plain.controls, [], fn.name);
      for (const [label, options, changes] of SETTINGS) {
        const what = `${fn.name}, ${label}`;
        assert.deepEqual(await shownWith(fn, options),
          { ...plain, ...changes(fn, plain) }, what);
      }
      // Every one at once (of two for the same field, the last).
      const all = Object.assign({}, ...SETTINGS.map(([, options]) => options));
      const expected = SETTINGS.reduce((sum, [, options, changes]) =>
        ({ ...sum, ...changes(fn, plain) }), { ...plain });
      assert.deepEqual(await shownWith(fn, all), expected, `${fn.name}, all`);
    }
  });

test('a remembered name opens where the user last chose under that name',
  async () => {
    for (const fn of FUNCTIONS) {
      const calls = startCase();
      const texts = { defaultPath: 'C:\\start', title: 'Remember' };
      const chosen = fn.filters ? 'D:\\work\\report.txt' : 'D:\\work\\folder';
      const ask = (rememberAs) => call(fn, withOptions(fn,
        rememberAs === undefined ? {} : { rememberAs }, texts));
      sim.answer({ kind: 'choose', paths: [chosen] });
      await fulfilment(calls, ask('reports'));
      await fulfilment(calls, ask('reports'));
      await fulfilment(calls, ask('other'));
      await fulfilment(calls, ask(undefined));
      assert.deepEqual(sim.shown().map((d) => d.startFolder),
        ['C:\\start', chosen.slice(0, chosen.lastIndexOf('\\')), 'C:\\start',
          'C:\\start'], fn.name);
      endCase(calls);
    }
  });

// What the journal says, without the threads, objects and handles of the
// run: the message hook is set for the pool thread that runs the dialog.
const HOOK_OPERATIONS = ['SetWindowsHookExW', 'UnhookWindowsHookEx'];
function journalEntries() {
  return sim.journal().map(({ operation, args, result }) => ({
    operation, result, args: HOOK_OPERATIONS.includes(operation) ? [] : args,
  }));
}

test('settings that change nothing make exactly the calls of a call ' +
  'without them, with the same result', async () => {
  for (const fn of FUNCTIONS) {
    const unchanged = [
      undefined,
      {},
      { showHidden: false, overwritePrompt: true, addToRecent: true,
        details: false },
      // The first filter is the one the dialog opens with anyway.
      { filterIndex: 0 },
    ];
    if (fn.name !== 'pickSaveFile') unchanged.push({ overwritePrompt: false });
    if (!fn.filters) unchanged.push({ filterIndex: 7 });
    const paths = fn.list ? ['C:\\a.txt', 'C:\\b.txt'] : ['C:\\a.txt'];
    let first;
    for (const options of unchanged) {
      const what = `${fn.name}, ${JSON.stringify(options)}`;
      const calls = startCase();
      sim.answer({ kind: 'choose', paths });
      const args = options === undefined ? argumentsFor(fn, TEXTS)
        : withOptions(fn, options, TEXTS);
      const value = await fulfilment(calls, call(fn, args));
      const run = { value, journal: journalEntries(),
        allocations: sim.allocationCount('binding') };
      endCase(calls);
      assert.deepEqual(value, fn.list ? paths : paths[0], what);
      first ??= run;
      assert.deepEqual(run, first, what);
    }
  }
});

test('filterIndex 0 with no filters makes exactly the calls of a call ' +
  'without it', async () => {
  for (const fn of FUNCTIONS.filter((each) => each.filters)) {
    const runs = [];
    for (const options of [undefined, { filterIndex: 0 }]) {
      const calls = startCase();
      sim.answer({ kind: 'choose', paths: ['C:\\a.txt'] });
      const texts = { ...TEXTS, filters: [] };
      const args = options === undefined ? argumentsFor(fn, texts)
        : withOptions(fn, options, texts);
      const value = await fulfilment(calls, call(fn, args));
      runs.push({ value, journal: journalEntries() });
      endCase(calls);
    }
    assert.deepEqual(runs[1], runs[0], fn.name);
  }
});

// The key of the chosen path or paths in the object form.
const keyOf = (fn) => (fn.list ? 'paths' : 'path');

test('details and choices: the object form, with what the user changed',
  async () => {
    const cases = [
      // [label, options, the user's answer beyond the paths, the fulfilment
      //  beyond the paths (filterIndex for the file functions)]
      ['details, nothing changed', { details: true }, {},
        { filterIndex: 0 }],
      ['details, the user picks the second filter', { details: true },
        { fileTypeIndex: 2 }, { filterIndex: 1 }],
      ['details, the user picks "All files"', { details: true },
        { fileTypeIndex: 3 }, { filterIndex: null }],
      ['details, the second filter first', { details: true, filterIndex: 1 },
        {}, { filterIndex: 1 }],
      ['details, the second filter first, the user back to the first',
        { details: true, filterIndex: 1 }, { fileTypeIndex: 1 },
        { filterIndex: 0 }],
      ['choices as set up', { choices: CHOICES }, {},
        { filterIndex: 0,
          choices: { readOnly: false, preview: true, format: 'tsv' } }],
      ['choices, all changed', { choices: CHOICES, details: false },
        { fileTypeIndex: 2, controls: { 2: true, 4: false, 6: 3 } },
        { filterIndex: 1,
          choices: { readOnly: true, preview: false, format: 'json' } }],
      ['choices, one changed', { choices: CHOICES, details: true },
        { controls: { 6: 1 } },
        { filterIndex: 0,
          choices: { readOnly: false, preview: true, format: 'csv' } }],
      ['no choices', { choices: [] }, {}, { filterIndex: 0, choices: {} }],
    ];
    for (const fn of FUNCTIONS) {
      const paths = fn.list ? ['C:\\x\\a.txt', 'C:\\x\\b.txt']
        : ['C:\\x\\a.txt'];
      for (const [label, options, answer, more] of cases) {
        const what = `${fn.name}, ${label}`;
        const calls = startCase();
        // The folder dialogs have no file types to pick.
        const { fileTypeIndex, ...rest } = answer;
        sim.answer({ kind: 'choose', paths, ...rest,
          ...(fn.filters ? { fileTypeIndex } : {}) });
        const value = await fulfilment(calls, call(fn, withOptions(fn,
          options, TEXTS)));
        const expected = { [keyOf(fn)]: fn.list ? paths : paths[0],
          ...more, filterIndex: fn.filters ? more.filterIndex : null };
        assert.deepEqual(value, expected, what);
        // In this order, and nothing else.
        assert.deepEqual(Object.keys(value), Object.keys(expected), what);
        endCase(calls);
      }
    }
  });

// Texts of many lengths, some ending in characters of 3 and 4 bytes, after
// a name that moves them along by 8 bytes a case: the copies fill their
// blocks up to every offset, and each must reach the dialog whole.
test('every text reaches the dialog whole, wherever its copy falls',
  async () => {
    const fn = FUNCTIONS[0];
    const labels = Array.from({ length: 64 },
      (_, k) => 'x'.repeat(k) + '€𝄞'.repeat(k % 5));
    const choices = [list('long', 'Long', labels.map((label, k) =>
      [`v${k}`, label]))];
    for (let shift = 0; shift < 12; shift += 1) {
      const what = `${fn.name}, shift ${shift}`;
      const calls = startCase();
      const args = withOptions(fn,
        { rememberAs: 'n'.repeat(8 * shift + 1), choices }, TEXTS);
      assert.equal(await fulfilment(calls, call(fn, args)), null, what);
      const [combo] = sim.shown()[0].controls.filter((c) => c.kind === 'combo');
      endCase(calls);
      assert.deepEqual(combo.items.map((item) => item.label), labels, what);
    }
  });

test('choice ids are keys like any other, also those of Object.prototype',
  async () => {
    const ids = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
    const descriptor = { value: 'set', writable: true, enumerable: true,
      configurable: true };
    // Setters there would see a property set, never one defined.
    const setterRan = [];
    for (const key of ['filterIndex', 'choices']) {
      Object.defineProperty(Object.prototype, key, {
        set() { setterRan.push(key); },
        configurable: true,
      });
    }
    try {
      for (const fn of FUNCTIONS) {
        const calls = startCase();
        sim.answer({ kind: 'choose', paths: ['C:\\a'],
          controls: { 2: true } });
        const choices = ids.map((id, i) => (i === 3
          ? list(id, id, [['set', 'Set'], ['other', 'Other']])
          : check(id, id)));
        const value = await fulfilment(calls, call(fn, withOptions(fn,
          { choices }, TEXTS)));
        assert.equal(Object.getPrototypeOf(value.choices), Object.prototype);
        assert.deepEqual(Object.keys(value.choices), ids, fn.name);
        assert.deepEqual(
          Object.getOwnPropertyDescriptor(value.choices, '__proto__'),
          { ...descriptor, value: true }, fn.name);
        assert.deepEqual(
          Object.getOwnPropertyDescriptor(value.choices, 'hasOwnProperty'),
          descriptor, fn.name);
        assert.deepEqual(Object.getOwnPropertyDescriptor(value, 'filterIndex'),
          { ...descriptor, value: fn.filters ? 0 : null }, fn.name);
        assert.deepEqual(setterRan, [], fn.name);
        endCase(calls);
      }
    } finally {
      delete Object.prototype.filterIndex;
      delete Object.prototype.choices;
    }
  });

test('a cancel is still null, a failure still a rejection', async () => {
  const forms = [{ details: true }, { choices: CHOICES },
    { choices: CHOICES, details: true, filterIndex: 1 }];
  for (const fn of FUNCTIONS) {
    for (const options of forms) {
      const what = `${fn.name}, ${JSON.stringify(options)}`;
      let calls = startCase();
      sim.answer({ kind: 'cancel', controls: { 2: true } });
      assert.equal(await fulfilment(calls, call(fn, withOptions(fn, options,
        TEXTS))), null, what);
      endCase(calls);

      calls = startCase();
      sim.answer({ kind: 'fail', showResult: 0x80004005 | 0 });
      const error = await rejection(calls, call(fn, withOptions(fn, options,
        TEXTS)));
      assert.equal(error.message, 'File dialog box show failed.', what);
      endCase(calls);
    }
  }
});
