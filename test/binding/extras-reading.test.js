'use strict';
// The dialog's further settings in the options object (showHidden,
// overwritePrompt, addToRecent, rememberAs, filterIndex, choices, details):
// Node's error for every wrong field, with its path, type and code; the
// order in which they are read and the first exception standing; and that
// a call with a wrong one shows nothing and keeps nothing.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { inspect } = require('node:util');
const {
  FUNCTIONS, withOptions, call, fulfilment, thrownBy, startCase, endCase,
  assertNothingStarted,
} = require('./helpers');

const FILTERS = [
  { name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt' },
];

const check = (id, more = {}) => ({ id, label: `Label ${id}`, ...more });
const list = (id, valueIds, more = {}) => ({
  id,
  label: `Label ${id}`,
  values: valueIds.map((valueId) => ({ id: valueId, label: `${valueId}!` })),
  ...more,
});
const LONG_ID = 'n'.repeat(200);

const TYPE = [TypeError, 'ERR_INVALID_ARG_TYPE'];
const VALUE = [TypeError, 'ERR_INVALID_ARG_VALUE'];
const RANGE = [RangeError, 'ERR_OUT_OF_RANGE'];

// [options, [class, code], message, which functions (default all)]
const WRONG = [
  [{ showHidden: 1 }, TYPE, 'The "options.showHidden" property must be of ' +
    'type boolean. Received type number (1)'],
  [{ overwritePrompt: 'no' }, TYPE, 'The "options.overwritePrompt" property ' +
    'must be of type boolean. Received type string (\'no\')'],
  [{ addToRecent: null }, TYPE, 'The "options.addToRecent" property must be ' +
    'of type boolean. Received null'],
  [{ rememberAs: 42 }, TYPE, 'The "options.rememberAs" property must be of ' +
    'type string. Received type number (42)'],
  [{ rememberAs: '' }, VALUE, 'The property \'options.rememberAs\' must be a ' +
    'non-empty string. Received \'\''],
  // Empty as the dialog would see it: a text is cut at U+0000.
  [{ rememberAs: '\0name' }, VALUE, 'The property \'options.rememberAs\' ' +
    'must be a non-empty string. Received \'\\x00name\''],
  [{ filterIndex: '1' }, TYPE, 'The "options.filterIndex" property must be ' +
    'of type number. Received type string (\'1\')'],
  [{ filterIndex: 1n }, TYPE, 'The "options.filterIndex" property must be ' +
    'of type number. Received type bigint (1n)'],
  [{ filterIndex: 1.5 }, RANGE, 'The value of "options.filterIndex" is out ' +
    'of range. It must be an integer. Received 1.5', 'file'],
  [{ filterIndex: NaN }, RANGE, 'The value of "options.filterIndex" is out ' +
    'of range. It must be an integer. Received NaN', 'file'],
  [{ filterIndex: -Infinity }, RANGE, 'The value of "options.filterIndex" ' +
    'is out of range. It must be an integer. Received -Infinity', 'file'],
  [{ filterIndex: -1 }, RANGE, 'The value of "options.filterIndex" is out ' +
    'of range. It must be >= 0 && < 2. Received -1', 'file'],
  [{ filterIndex: 2 }, RANGE, 'The value of "options.filterIndex" is out ' +
    'of range. It must be >= 0 && < 2. Received 2', 'file'],
  [{ filterIndex: 2 ** 40 }, RANGE, 'The value of "options.filterIndex" is ' +
    'out of range. It must be >= 0 && < 2. Received 1_099_511_627_776',
  'file'],
  [{ choices: { length: 1, 0: check('a') } }, TYPE, 'The "options.choices" ' +
    'property must be an instance of Array. Received an instance of Object'],
  [{ choices: null }, TYPE, 'The "options.choices" property must be an ' +
    'instance of Array. Received null'],
  [{ choices: Array.from({ length: 17 }, (_, i) => check(`c${i}`)) }, RANGE,
    'The value of "options.choices.length" is out of range. It must be ' +
    '<= 16. Received 17'],
  [{ choices: [check('a'), null] }, TYPE, 'The "options.choices[1]" ' +
    'property must be of type object. Received null'],
  [{ choices: [[check('a')]] }, TYPE, 'The "options.choices[0]" property ' +
    'must be of type object. Received an instance of Array'],
  [{ choices: [() => {}] }, TYPE, 'The "options.choices[0]" property must ' +
    'be of type object. Received function '],
  // A hole reads as undefined.
  [{ choices: [check('a'), , check('b')] }, TYPE, // eslint-disable-line
    'The "options.choices[1]" property must be of type object. Received ' +
    'undefined'],
  [{ choices: [{ label: 'No id' }] }, TYPE, 'The "options.choices[0].id" ' +
    'property must be of type string. Received undefined'],
  [{ choices: [check(7)] }, TYPE, 'The "options.choices[0].id" property ' +
    'must be of type string. Received type number (7)'],
  [{ choices: [check('')] }, VALUE, 'The property \'options.choices[0].id\' ' +
    'must be a non-empty string. Received \'\''],
  [{ choices: [check('ro'), list('ro', ['a'])] }, VALUE, 'The property ' +
    '\'options.choices[1].id\' must be unique. Received \'ro\''],
  // Unique as the dialog sees them: both are cut to 'ro'.
  [{ choices: [check('ro\0a'), check('ro\0b')] }, VALUE, 'The property ' +
    '\'options.choices[1].id\' must be unique. Received \'ro\\x00b\''],
  [{ choices: [check(LONG_ID), check(LONG_ID)] }, VALUE, 'The property ' +
    '\'options.choices[1].id\' must be unique. Received ' +
    `${inspect(LONG_ID).slice(0, 128)}...`],
  [{ choices: [check("it's"), check("it's")] }, VALUE, 'The property ' +
    '\'options.choices[1].id\' must be unique. Received "it\'s"'],
  [{ choices: [{ id: 'a' }] }, TYPE, 'The "options.choices[0].label" ' +
    'property must be of type string. Received undefined'],
  [{ choices: [check('a', { label: ['Label'] })] }, TYPE, 'The ' +
    '"options.choices[0].label" property must be of type string. Received ' +
    'an instance of Array'],
  [{ choices: [check('a', { values: 'x,y' })] }, TYPE, 'The ' +
    '"options.choices[0].values" property must be an instance of Array. ' +
    'Received type string (\'x,y\')'],
  [{ choices: [check('a', { values: null })] }, TYPE, 'The ' +
    '"options.choices[0].values" property must be an instance of Array. ' +
    'Received null'],
  [{ choices: [list('a', [])] }, RANGE, 'The value of ' +
    '"options.choices[0].values.length" is out of range. It must be >= 1 && ' +
    '<= 64. Received 0'],
  [{ choices: [list('a', Array.from({ length: 65 }, (_, j) => `v${j}`))] },
    RANGE, 'The value of "options.choices[0].values.length" is out of ' +
    'range. It must be >= 1 && <= 64. Received 65'],
  [{ choices: [check('a'), check('b'), list('c', [7])] }, TYPE, 'The ' +
    '"options.choices[2].values[0].id" property must be of type string. ' +
    'Received type number (7)'],
  [{ choices: [list('a', ['x', 'y'], { values: [{ id: 'x', label: 'X' }, 'y'] })] },
    TYPE, 'The "options.choices[0].values[1]" property must be of type ' +
    'object. Received type string (\'y\')'],
  [{ choices: [list('a', ['x'], { values: [{ id: 'x' }] })] }, TYPE, 'The ' +
    '"options.choices[0].values[0].label" property must be of type string. ' +
    'Received undefined'],
  [{ choices: [list('a', ['x', ''])] }, VALUE, 'The property ' +
    '\'options.choices[0].values[1].id\' must be a non-empty string. ' +
    'Received \'\''],
  [{ choices: [list('a', ['x', 'y', 'x'])] }, VALUE, 'The property ' +
    '\'options.choices[0].values[2].id\' must be unique. Received \'x\''],
  [{ choices: [check('a', { value: 'true' })] }, TYPE, 'The ' +
    '"options.choices[0].value" property must be of type boolean. Received ' +
    'type string (\'true\')'],
  [{ choices: [list('a', ['x'], { value: 0 })] }, TYPE, 'The ' +
    '"options.choices[0].value" property must be of type string. Received ' +
    'type number (0)'],
  [{ choices: [list('a', ['x', 'y'], { value: 'z' })] }, VALUE, 'The ' +
    'property \'options.choices[0].value\' must be the id of one of its ' +
    'values. Received \'z\''],
  // A value's id, not its label, names it.
  [{ choices: [list('a', ['x'], { value: 'x!' })] }, VALUE, 'The property ' +
    '\'options.choices[0].value\' must be the id of one of its values. ' +
    'Received \'x!\''],
  [{ details: 'yes' }, TYPE, 'The "options.details" property must be of ' +
    'type boolean. Received type string (\'yes\')'],
];

test('a wrong further setting throws Node\'s error for it, with its path, ' +
  'and starts nothing', () => {
  for (const fn of FUNCTIONS) {
    for (const [options, [ErrorClass, code], message, only] of WRONG) {
      if (only === 'file' && !fn.filters) continue;
      const what = `${fn.name}: ${message}`;
      const calls = startCase();
      const { value: error } = thrownBy(() => call(fn,
        withOptions(fn, options, { filters: FILTERS })));
      assert.ok(error instanceof ErrorClass, `${what}: ${error}`);
      assert.equal(error.code, code, what);
      assert.equal(error.message, message, what);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});

test('filterIndex: the file functions check it against their filters, ' +
  'the folder functions only its type', async () => {
  const cases = [
    // [filters, filterIndex, the file functions' message or null]
    // With no filters, 0 (the "All files" the dialog opens with anyway) is
    // the one value there is.
    [[], 0, null],
    [[], -0, null],
    [[], 1, 'It must be 0. Received 1'],
    [[], -1, 'It must be 0. Received -1'],
    [[FILTERS[0]], 1, 'It must be >= 0 && < 1. Received 1'],
    [FILTERS, 1, null],
    [FILTERS, -0, null],
    [FILTERS, 2 ** 53, 'It must be >= 0 && < 2. Received 9_007_199_254_740_992'],
    [FILTERS, 1e21, 'It must be >= 0 && < 2. Received 1e_+21'],
    [FILTERS, 0.5, 'It must be an integer. Received 0.5'],
  ];
  for (const fn of FUNCTIONS) {
    for (const [filters, filterIndex, message] of cases) {
      const what = `${fn.name}, ${filterIndex} of ${filters.length}`;
      const calls = startCase();
      const args = withOptions(fn, { filterIndex }, { filters });
      if (message === null || !fn.filters) {
        // The user cancels at once.
        assert.equal(await fulfilment(calls, call(fn, args)), null, what);
        endCase(calls);
        continue;
      }
      const { value: error } = thrownBy(() => call(fn, args));
      assert.ok(error instanceof RangeError, `${what}: ${error}`);
      assert.equal(error.message, 'The value of "options.filterIndex" is ' +
        `out of range. ${message}`, what);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});

// An options object whose every read is logged: the fields, and in the one
// choice, its own fields and those of its one value.
function loggedOptions(log, values) {
  const logged = (prefix, source) => {
    const object = {};
    for (const key of Object.keys(source)) {
      Object.defineProperty(object, key, {
        enumerable: true,
        get() {
          log.push(`${prefix}${key}`);
          return source[key];
        },
      });
    }
    return object;
  };
  const value = logged('values[0].', { id: 'v', label: 'V' });
  const choice = logged('choices[0].', {
    id: 'c', label: 'C', values: [value], value: values.choiceValue,
  });
  return logged('', {
    signal: undefined,
    owner: undefined,
    showHidden: values.showHidden,
    overwritePrompt: values.overwritePrompt,
    addToRecent: values.addToRecent,
    rememberAs: values.rememberAs,
    filterIndex: values.filterIndex,
    choices: [choice],
    details: values.details,
  });
}

const READ_ORDER = ['signal', 'owner', 'showHidden', 'overwritePrompt',
  'addToRecent', 'rememberAs', 'filterIndex', 'choices', 'choices[0].id',
  'choices[0].label', 'choices[0].values', 'values[0].id', 'values[0].label',
  'choices[0].value', 'details'];

test('the fields are read in order, and reading stops at the first wrong ' +
  'one', async () => {
  const good = {
    showHidden: true, overwritePrompt: false, addToRecent: false,
    rememberAs: 'purpose', filterIndex: 1, choiceValue: 'v', details: true,
  };
  const wrong = {
    showHidden: 'x', overwritePrompt: 'x', addToRecent: 'x', rememberAs: '',
    filterIndex: 'x', choiceValue: 'x', details: 'x',
  };
  const lastRead = {
    showHidden: 'showHidden', overwritePrompt: 'overwritePrompt',
    addToRecent: 'addToRecent', rememberAs: 'rememberAs',
    filterIndex: 'filterIndex', choiceValue: 'choices[0].value',
    details: 'details',
  };
  for (const fn of FUNCTIONS) {
    let calls = startCase();
    let log = [];
    const promise = call(fn, withOptions(fn, loggedOptions(log, good),
      { filters: FILTERS }));
    assert.ok(promise instanceof Promise, fn.name);
    assert.deepEqual(log, READ_ORDER, fn.name);
    assert.equal(await promise, null, fn.name);
    endCase(calls);

    for (const field of Object.keys(wrong)) {
      const what = `${fn.name}, ${field} wrong`;
      calls = startCase();
      log = [];
      // Every field after it is wrong too: the first error stands.
      const values = { ...good };
      const at = Object.keys(good).indexOf(field);
      for (const later of Object.keys(good).slice(at)) {
        values[later] = wrong[later];
      }
      const { value: error } = thrownBy(() => call(fn, withOptions(fn,
        loggedOptions(log, values), { filters: FILTERS })));
      const path = field === 'choiceValue' ? 'choices[0].value' : field;
      assert.ok(error.message.includes(`options.${path}`),
        `${what}: ${error.message}`);
      assert.deepEqual(log,
        READ_ORDER.slice(0, READ_ORDER.indexOf(lastRead[field]) + 1), what);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});

test('a wrong positional argument, signal or owner comes first; a getter\'s ' +
  'exception stands as it is', () => {
  for (const fn of FUNCTIONS) {
    const cases = [
      // [label, texts, options, check of what was thrown]
      ['a wrong title', { title: 42 }, { showHidden: 1 },
        (e) => e instanceof TypeError && !('code' in e)],
      ['a wrong signal', {}, { signal: 1, showHidden: 1 },
        (e) => e.message.includes('"options.signal"')],
      ['a wrong owner', {}, { owner: 1, choices: 1 },
        (e) => e.message.includes('"options.owner"')],
    ];
    const own = new RangeError('from the getter');
    cases.push(['a getter that throws', {}, {
      get rememberAs() { throw own; },
      filterIndex: 'x',
    }, (e) => e === own]);
    cases.push(['a values getter that throws', {}, {
      choices: [{ id: 'a', label: 'A', get values() { throw own; } }],
      details: 'x',
    }, (e) => e === own]);
    for (const [label, texts, options, isExpected] of cases) {
      const what = `${fn.name}, ${label}`;
      const calls = startCase();
      const { value: error } = thrownBy(() => call(fn, withOptions(fn,
        options, { filters: FILTERS, ...texts })));
      assert.ok(isExpected(error), `${what}: ${error}`);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});
