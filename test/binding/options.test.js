'use strict';
// The options object after each function's last positional argument: where
// it is read, what is ignored, the TypeErrors of wrong fields and their
// order, and the owner window reaching the dialog.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  sim, FUNCTIONS, withOptions, call, fulfilment, rejection, thrownBy,
  startCase,
  endCase, assertNothingStarted, until, holdsDialogs,
} = require('./helpers');

test('a value there that is not an object, and anything after it, is ' +
  'ignored', async () => {
  const notObjects = [undefined, null, 42, 'signal', true, 7n, Symbol('x'),
    () => {}];
  for (const fn of FUNCTIONS) {
    for (const value of notObjects) {
      const what = `${fn.name} with ${String(value)}`;
      const calls = startCase();
      const args = [...withOptions(fn, value), { signal: 'past the options' }];
      assert.equal(await fulfilment(calls, call(fn, args)), null, what);
      assert.equal(sim.shown()[0].owner, 0, what);
      endCase(calls);
    }
  }
});

const WRONG_FIELDS = [
  // [field, value, code, message]
  ['signal', null, 'ERR_INVALID_ARG_TYPE',
    'The "options.signal" property must be an instance of AbortSignal. ' +
    'Received null'],
  ['signal', 42, 'ERR_INVALID_ARG_TYPE',
    'The "options.signal" property must be an instance of AbortSignal. ' +
    'Received type number (42)'],
  ['signal', new EventTarget(), 'ERR_INVALID_ARG_TYPE',
    'The "options.signal" property must be an instance of AbortSignal. ' +
    'Received an instance of EventTarget'],
  ['signal', { aborted: false, addEventListener() {} }, 'ERR_INVALID_ARG_TYPE',
    'The "options.signal" property must be an instance of AbortSignal. ' +
    'Received an instance of Object'],
  ['owner', 0x1234, 'ERR_INVALID_ARG_TYPE',
    'The "options.owner" property must be of type bigint or an instance of ' +
    'Buffer. Received type number (4660)'],
  ['owner', null, 'ERR_INVALID_ARG_TYPE',
    'The "options.owner" property must be of type bigint or an instance of ' +
    'Buffer. Received null'],
  ['owner', '0x1234', 'ERR_INVALID_ARG_TYPE',
    'The "options.owner" property must be of type bigint or an instance of ' +
    'Buffer. Received type string (\'0x1234\')'],
  // A window identifier names a window on Linux only.
  ['owner', 'x11:3a00007', 'ERR_INVALID_ARG_TYPE',
    'The "options.owner" property must be of type bigint or an instance of ' +
    'Buffer. Received type string (\'x11:3a00007\')'],
  ['owner', Buffer.alloc(4), 'ERR_INVALID_ARG_VALUE',
    'The property \'options.owner\' must be a window handle of 8 bytes. ' +
    'Received a Buffer of 4 bytes'],
  ['owner', Buffer.alloc(16), 'ERR_INVALID_ARG_VALUE',
    'The property \'options.owner\' must be a window handle of 8 bytes. ' +
    'Received a Buffer of 16 bytes'],
  ['owner', -1n, 'ERR_INVALID_ARG_VALUE',
    'The property \'options.owner\' must be a window handle of 64 bits. ' +
    'Received type bigint (-1n)'],
  ['owner', 1n << 64n, 'ERR_INVALID_ARG_VALUE',
    'The property \'options.owner\' must be a window handle of 64 bits. ' +
    'Received type bigint (18446744073709551616n)'],
];

test('a signal or owner of the wrong type or size throws a TypeError with ' +
  'its code, and starts nothing', () => {
  for (const fn of FUNCTIONS) {
    for (const [field, value, code, message] of WRONG_FIELDS) {
      const what = `${fn.name} ${field} ${message}`;
      const calls = startCase();
      const { value: error } = thrownBy(() =>
        call(fn, withOptions(fn, { [field]: value })));
      assert.ok(error instanceof TypeError, `${what}: ${error}`);
      assert.equal(error.code, code, what);
      assert.equal(error.message, message, what);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});

test('the positional arguments are read first, then signal, then owner: ' +
  'the first exception stands', () => {
  for (const fn of FUNCTIONS) {
    const reads = [];
    const options = {
      get signal() {
        reads.push('signal');
        return 'not a signal';
      },
      get owner() {
        reads.push('owner');
        return 'not a window';
      },
    };
    // A wrong text before it: the options are not read at all.
    let calls = startCase();
    let thrown = thrownBy(() => call(fn, withOptions(fn, options,
      { title: 42 }))).value;
    assert.ok(thrown instanceof TypeError && !('code' in thrown), fn.name);
    assert.deepEqual(reads, [], fn.name);
    assertNothingStarted(fn.name);
    endCase(calls);

    // The signal's error stands; the owner is not read.
    calls = startCase();
    thrown = thrownBy(() => call(fn, withOptions(fn, options))).value;
    assert.match(thrown.message, /"options\.signal"/, fn.name);
    assert.deepEqual(reads, ['signal'], fn.name);
    endCase(calls);

    // An exception of a getter is the one thrown, as it is.
    calls = startCase();
    const own = new RangeError('from the getter');
    thrown = thrownBy(() => call(fn, withOptions(fn, {
      signal: undefined,
      get owner() { throw own; },
    }))).value;
    assert.equal(thrown, own, fn.name);
    assertNothingStarted(fn.name);
    endCase(calls);
  }
});

test('the owner reaches the dialog as a bigint or as the bytes of a Buffer',
  async () => {
    for (const fn of FUNCTIONS) {
      const window = sim.createWindow();
      const bytes = Buffer.alloc(8);
      bytes.writeBigUInt64LE(window);
      const cases = [
        ['a bigint', window, Number(window)],
        ['a Buffer', bytes, Number(window)],
        ['a Uint8Array', new Uint8Array(bytes), Number(window)],
        ['0n, no owner', 0n, 0],
        ['a Buffer of zeros, no owner', Buffer.alloc(8), 0],
      ];
      for (const [label, owner, shownOwner] of cases) {
        const calls = startCase();
        assert.equal(await fulfilment(calls, call(fn, withOptions(fn,
          { owner }))), null, `${fn.name}, ${label}`);
        assert.equal(sim.shown()[0].owner, shownOwner, `${fn.name}, ${label}`);
        endCase(calls);
      }
      sim.destroyWindow(window);
    }
  });

// As under Wine: the Shell shows nothing for it and gives no result.
test('an owner that is not a window rejects the call', async () => {
  const gone = sim.createWindow();
  sim.destroyWindow(gone);
  for (const fn of FUNCTIONS) {
    for (const owner of [0x1234n, gone]) {
      const what = `${fn.name}, owner ${owner}`;
      const calls = startCase();
      const error = await rejection(calls, call(fn, withOptions(fn,
        { owner })));
      assert.equal(error.message, fn.list ? 'Could not get shell items.'
        : 'Could not get shell item from dialog.', what);
      assert.deepEqual(sim.shown(), [], what);
      endCase(calls);
    }
  }
});

test('an owned dialog disables its owner while it is open', async (t) => {
  holdsDialogs(t);
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    const owner = sim.createWindow();
    const title = `owned ${fn.name}`;
    sim.answer({ kind: 'cancel', hold: true, title });
    const outcome = fulfilment(calls, call(fn, withOptions(fn, { owner },
      { title })));
    await until(`${title} to show`, () => sim.showing() === 1);
    assert.equal(sim.isWindowEnabled(owner), false, fn.name);
    sim.release(title);
    assert.equal(await outcome, null, fn.name);
    assert.equal(sim.isWindowEnabled(owner), true, fn.name);
    sim.destroyWindow(owner);
    endCase(calls);
  }
});

// How Node's own validators describe a value of the wrong type: the text
// after "Received" in the TypeError of one of them (one that takes booleans
// only, or for a boolean one that takes strings only).
function nodeDescribes(value) {
  try {
    if (typeof value === 'boolean') {
      require('node:path').basename(value);
    } else {
      require('node:fs').mkdirSync('/nonexistent', { recursive: value });
    }
  } catch (error) {
    assert.equal(error.code, 'ERR_INVALID_ARG_TYPE');
    return error.message.slice(error.message.indexOf('. Received ') + 2);
  }
  return assert.fail(`Node took ${String(value)}`);
}

test('a wrong value is described in the words Node uses for it', () => {
  class Custom {}
  const values = [
    // Long texts are cut at 25 UTF-16 units (never inside a character here:
    // Node's own cut would leave half of one, which the message cannot hold).
    'short', 'x'.repeat(26), 'x'.repeat(28), 'x'.repeat(29), '😀'.repeat(14),
    `x${'😀'.repeat(14)}`, "it's", 'it\'s "quoted"', 'a\nb\\c', 1, -0, 1.5, NaN,
    -Infinity, 2 ** 53, true, null, 10n, Symbol('described'), Symbol(), [],
    {}, Object.create(null), Object.assign(Object.create(null), { a: 1 }),
    new Custom(), function named() {}, Object.defineProperty(() => {}, 'name',
      { value: '' }), new Map(),
  ];
  for (const fn of FUNCTIONS) {
    for (const value of values) {
      const calls = startCase();
      const { value: error } = thrownBy(() =>
        call(fn, withOptions(fn, { signal: value })));
      const what = `${fn.name}, ${String(error.message)}`;
      assert.equal(error.message, 'The "options.signal" property must be an ' +
        `instance of AbortSignal. ${nodeDescribes(value)}`, what);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});
