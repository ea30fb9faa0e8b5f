'use strict';
// The further settings through the portal: what the call asks the portal
// for (the stand-in's record of it) and what the results it answers come
// to in the object form. Everything the portal answers is input: an entry
// that is not exactly one of ours leaves the value the caller preset.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useFakePortal, callWithOptions } = require('../helpers');
const { guarded } = require('../../../scripts/guard');

const fake = useFakePortal('extras');

const FILTERS = [{ name: 'Images', extensions: 'png,jpg' },
  { name: 'Text é', extensions: 'txt' }, { name: 'Tables', extensions: 'csv' }];
// Each filter as the call names it, and "All files".
const SENT = [['Images', [[0, '*.[pP][nN][gG]'], [0, '*.[jJ][pP][gG]']]],
  ['Text é', [[0, '*.[tT][xX][tT]']]], ['Tables', [[0, '*.[cC][sS][vV]']]]];
const ALL_FILES = ['All files', [[0, '*']]];

const CHOICES = [
  { id: 'header', label: 'First row as header', value: true },
  { id: 'bom', label: 'Byte order mark' },
  { id: 'encoding', label: 'Encoding', value: 'latin1', values: [
    { id: 'utf8', label: 'UTF-8' }, { id: 'latin1', label: 'Latin-1' },
    { id: 'ascii', label: 'ASCII' }] },
];
const CHOICES_SENT = [['header', 'First row as header', [], 'true'],
  ['bom', 'Byte order mark', [], 'false'],
  ['encoding', 'Encoding', [['utf8', 'UTF-8'], ['latin1', 'Latin-1'],
    ['ascii', 'ASCII']], 'latin1']];
const INITIAL = { header: true, bom: false, encoding: 'latin1' };

// Makes the call, answers it with `results` (none: the plain answer) and
// resolves with the portal's record of the call and the call's value; the
// call's connection has left the bus by then.
async function exchange(fn, options, { leading = [[]], results,
  uris = ['file:///tmp/chosen'] } = {}) {
  const promise = callWithOptions(fn, options, leading);
  const call = await fake.portal.callOf(promise);
  fake.portal.respondWith(call.handle, 0, { uris: ['as', uris],
    ...results });
  const value = await guarded('the call to settle', promise);
  const gone = await fake.portal.next('client-gone');
  assert.equal(gone.name, call.sender);
  return { call, value };
}

const withoutToken = (options) => {
  const { handle_token: token, ...rest } = options;
  assert.match(token, /^tessaly/);
  return rest;
};

test('settings the portal has no place for, or at their defaults, leave ' +
  'the call as without them', async () => {
  const cases = [
    ['pickFile', [FILTERS]],
    // No filters: "All files" alone, which filterIndex 0 names too.
    ['pickFile', [[]]],
    ['pickFiles', [FILTERS, '/tmp']],
    ['pickDirectory', ['/tmp']],
    ['pickSaveFile', [FILTERS, '/tmp', 'a.txt']],
  ];
  const alike = [{ showHidden: true }, { overwritePrompt: false },
    { addToRecent: false }, { rememberAs: 'export' }, { filterIndex: 0 },
    { details: true }, { choices: [] }, { showHidden: false,
      overwritePrompt: true, addToRecent: true, details: false }];
  for (const [fn, leading] of cases) {
    const plain = await exchange(fn, undefined, { leading });
    for (const options of alike) {
      const { call } = await exchange(fn, options, { leading });
      const what = `${fn} ${JSON.stringify(options)}`;
      assert.deepEqual(withoutToken(call.options),
        withoutToken(plain.call.options), what);
      assert.equal(call.title, plain.call.title, what);
      assert.equal(call.parent, plain.call.parent, what);
      assert.equal(call.method, plain.call.method, what);
    }
  }
});

test('filterIndex makes that filter current; the current filter answered ' +
  'becomes the result\'s filterIndex', async () => {
  // [function, filterIndex, current_filter answered, result's filterIndex]
  const cases = [
    ['pickFile', 1, SENT[1], 1],
    ['pickFile', 2, SENT[0], 0],
    ['pickFiles', 0, SENT[2], 2],
    ['pickSaveFile', 2, SENT[2], 2],
    ['pickSaveFile', undefined, SENT[1], 1],
    ['pickFile', 1, ALL_FILES, null],
    // Not exactly one of ours: another name, other patterns, a pattern of
    // another kind, one pattern less or more.
    ['pickFile', 1, ['Text', SENT[1][1]], null],
    ['pickFile', 1, ['Text é', [[0, '*.txt']]], null],
    ['pickFile', 1, ['Text é', [[1, '*.[tT][xX][tT]']]], null],
    ['pickFile', 0, ['Images', [SENT[0][1][0]]], null],
    ['pickFile', 0, ['Images', [...SENT[0][1], [0, '*']]], null],
    ['pickFile', 0, ['Images', []], null],
    // Not answered: the result does not tell.
    ['pickFile', 1, undefined, null],
  ];
  for (const [fn, filterIndex, current, expected] of cases) {
    const what = `${fn} ${filterIndex} ${JSON.stringify(current)}`;
    const { call, value } = await exchange(fn, { filterIndex, details: true },
      { leading: [FILTERS], results: current === undefined ? {} :
        { current_filter: ['(sa(us))', current] } });
    assert.deepEqual(call.options.filters, [...SENT, ALL_FILES], what);
    assert.deepEqual(call.options.current_filter, SENT[filterIndex ?? 0],
      what);
    const key = fn === 'pickFiles' ? 'paths' : 'path';
    const chosen = fn === 'pickFiles' ? ['/tmp/chosen'] : '/tmp/chosen';
    assert.deepEqual(value, { [key]: chosen, filterIndex: expected }, what);
  }
});

test('a folder dialog has no filter to tell, whatever the portal answers',
  async () => {
    for (const fn of ['pickDirectory', 'pickDirectories']) {
      const { call, value } = await exchange(fn, { filterIndex: 3,
        details: true }, { leading: [], results: {
        current_filter: ['(sa(us))', ALL_FILES] } });
      assert.equal(call.options.current_filter, undefined);
      assert.equal(call.options.filters, undefined);
      assert.equal(value.filterIndex, null, fn);
    }
  });

test('choices are sent as check boxes and lists with their initial ' +
  'values, and the values answered come back', async () => {
  // [choices answered, the result's choices]
  const cases = [
    [[['header', 'false'], ['bom', 'true'], ['encoding', 'ascii']],
      { header: false, bom: true, encoding: 'ascii' }],
    [[['encoding', 'utf8']], { ...INITIAL, encoding: 'utf8' }],
    [[], INITIAL],
    [undefined, INITIAL],
  ];
  for (const fn of ['pickFile', 'pickFiles', 'pickDirectory',
    'pickSaveFile']) {
    for (const [answered, expected] of cases) {
      const what = `${fn} ${JSON.stringify(answered)}`;
      const folder = fn === 'pickDirectory';
      const { call, value } = await exchange(fn, { choices: CHOICES },
        { leading: folder ? [] : [FILTERS], results: answered === undefined ?
          {} : { choices: ['a(ss)', answered] } });
      assert.deepEqual(call.options.choices, CHOICES_SENT, what);
      const key = fn === 'pickFiles' ? 'paths' : 'path';
      const chosen = fn === 'pickFiles' ? ['/tmp/chosen'] : '/tmp/chosen';
      assert.deepEqual(value, { [key]: chosen, filterIndex: null,
        choices: expected }, what);
    }
  }
});

test('answered values that are not exactly ours leave the initial value',
  async () => {
    // [results, the result's choices]
    const cases = [
      // An id not sent, an item not in its list, a label for an id, a
      // check box's value other than "true" or "false".
      [{ choices: ['a(ss)', [['other', 'true'], ['encoding', 'koi8'],
        ['header', 'yes'], ['bom', 'TRUE']]] }, INITIAL],
      [{ choices: ['a(ss)', [['encoding', 'Latin-1'], ['bom', '1'],
        ['header', '']]] }, INITIAL],
      [{ choices: ['a(ss)', [['Encoding', 'utf8'], ['header ', 'false']]] },
        INITIAL],
      // Among valid entries, each counts; for an id given twice, the last
      // valid one.
      [{ choices: ['a(ss)', [['bom', 'true'], ['bom', 'maybe'],
        ['encoding', 'ascii'], ['encoding', 'utf8'], ['header', 'nope']]] },
      { header: true, bom: true, encoding: 'utf8' }],
      // Of the wrong type: every entry is left out.
      [{ choices: ['a(sb)', [['bom', true]]] }, INITIAL],
      [{ choices: ['a(ssu)', [['bom', 'true', 1]]] }, INITIAL],
      [{ choices: ['as', ['bom']] }, INITIAL],
      [{ choices: ['a{ss}', [['bom', 'true']]] }, INITIAL],
      [{ choices: ['(ss)', ['bom', 'true']] }, INITIAL],
      [{ choices: ['s', 'bom=true'] }, INITIAL],
    ];
    for (const [results, expected] of cases) {
      const what = JSON.stringify(results);
      const { value } = await exchange('pickSaveFile', { choices: CHOICES },
        { leading: [FILTERS, '/tmp', 'a.csv'], results });
      assert.deepEqual(value, { path: '/tmp/chosen', filterIndex: null,
        choices: expected }, what);
    }
  });

test('a current filter of the wrong type is left out', async () => {
  const cases = [
    ['s', 'Text é'],
    ['(ss)', ['Text é', '*.[tT][xX][tT]']],
    ['(sa(uu))', ['Text é', [[0, 1]]]],
    ['(sa(us)s)', ['Text é', SENT[1][1], 'x']],
    ['(sa(su))', ['Text é', [['*.[tT][xX][tT]', 0]]]],
    ['(sas)', ['Text é', ['*.[tT][xX][tT]']]],
    ['a(sa(us))', [SENT[1]]],
    ['(sa(usu))', ['Text é', [[0, '*.[tT][xX][tT]', 0]]]],
    ['(ua(us))', [1, SENT[1][1]]],
  ];
  for (const [signature, current] of cases) {
    const { value } = await exchange('pickFile', { filterIndex: 1,
      details: true }, { leading: [FILTERS], results: {
      current_filter: [signature, current] } });
    assert.deepEqual(value, { path: '/tmp/chosen', filterIndex: null },
      signature);
  }
});

test('the paths decide the outcome: results beside them change nothing of ' +
  'a cancel or a failure', async () => {
  const results = { current_filter: ['(sa(us))', SENT[1]],
    choices: ['a(ss)', [['bom', 'true']]] };
  const options = { filterIndex: 1, choices: CHOICES };
  // A cancel, with results, is null.
  let promise = callWithOptions('pickFile', options, [FILTERS]);
  let call = await fake.portal.callOf(promise);
  fake.portal.respondWith(call.handle, 1, { uris: ['as', []], ...results });
  assert.equal(await guarded('the cancel', promise), null);
  await fake.portal.next('client-gone');
  // Two paths for one, or none at all, fail as without results.
  for (const uris of [['file:///a', 'file:///b'], undefined]) {
    promise = callWithOptions('pickFile', options, [FILTERS]);
    call = await fake.portal.callOf(promise);
    fake.portal.respondWith(call.handle, 0, { ...(uris ? { uris: ['as',
      uris] } : {}), ...results });
    await guarded('the failure', assert.rejects(promise, {
      message: "Could not read the desktop portal's response." }));
    await fake.portal.next('client-gone');
  }
});

test('without details the value stays the plain path, whatever the results',
  async () => {
    const { value } = await exchange('pickFile', { filterIndex: 1 },
      { leading: [FILTERS], results: {
        current_filter: ['(sa(us))', SENT[1]],
        choices: ['a(ss)', [['bom', 'true']]] } });
    assert.equal(value, '/tmp/chosen');
  });
