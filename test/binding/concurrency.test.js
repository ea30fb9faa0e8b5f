'use strict';
// Dialogs that stay open: the event loop keeps running, the call has long
// returned its promise, the job holds its record until it settles, and
// several calls pending at once settle each on its own.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  tessaly, sim, POOL_SIZE, E_FAIL, FUNCTIONS, argumentsFor, call, fulfilment,
  rejection, startCase, endCase, operations, until, holdsDialogs,
} = require('./helpers');
const { guarded } = require('./sim-wait');

const FILTERS = [
  { name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt' },
];

// The blocks of a call's record: one per text given, the filter list and
// one per filter text, and the record itself.
function recordBlocks(fn, texts) {
  const given = fn.texts.filter((field) => texts[field] !== undefined);
  const filterBlocks = fn.filters ? 1 + 2 * FILTERS.length : 0;
  return given.length + filterBlocks + 1;
}

// Resolves at the `count`-th tick of a 1 ms interval timer, which stops
// then, or when the test `t` ends.
function timerTicks(t, count) {
  return new Promise((resolve) => {
    let ticks = 0;
    const timer = setInterval(() => {
      ticks += 1;
      if (ticks < count) return;
      clearInterval(timer);
      resolve();
    }, 1);
    t.after(() => clearInterval(timer));
  });
}

test('the event loop runs while a dialog is open', async (t) => {
  holdsDialogs(t);
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    const title = `held ${fn.name}`;
    sim.answer({ kind: 'choose', paths: ['C:\\held'], hold: true, title });
    const texts = {
      defaultPath: 'C:\\start', defaultName: 'name.txt', title,
      acceptLabel: 'Go', cancelLabel: 'Stop',
    };
    let settled = false;
    const outcome = fulfilment(calls,
      call(fn, argumentsFor(fn, { filters: FILTERS, ...texts })))
      .then((value) => {
        settled = true;
        return value;
      });

    await until(`${fn.name}'s dialog to show`, () => sim.showing() === 1);
    // Timers tick while the dialog is open.
    await guarded(`${fn.name}: five timer ticks`, timerTicks(t, 5));
    assert.equal(sim.showing(), 1, fn.name);
    assert.equal(settled, false, fn.name);
    // The job holds the record and every copy until it is destroyed.
    assert.equal(sim.audit().bindingHeapBlocks, recordBlocks(fn, texts),
      fn.name);

    sim.release(title);
    assert.deepEqual(await outcome, fn.list ? ['C:\\held'] : 'C:\\held');
    endCase(calls);
  }
});

test('a call returns its pending promise before its dialog is shown',
  async (t) => {
    holdsDialogs(t);
    const calls = startCase();
    // Hold every thread of the pool in a dialog, so that the next call's
    // dialog cannot start until one of them closes.
    const busy = [];
    for (let i = 0; i < POOL_SIZE; i += 1) {
      const title = `busy ${i}`;
      sim.answer({ kind: 'cancel', hold: true, title });
      busy.push(fulfilment(calls, tessaly.pickDirectory(undefined, title)));
    }
    await until(`${POOL_SIZE} dialogs to show, one per pool thread`,
      () => sim.showing() === POOL_SIZE);

    sim.answer({ kind: 'choose', paths: ['C:\\late.txt'], title: 'late' });
    let settled = false;
    const promise = tessaly.pickFile([], undefined, 'late');
    const late = fulfilment(calls, promise).then((value) => {
      settled = true;
      return value;
    });
    // A turn of the loop: a promise that had settled would have run its
    // handlers by now.
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(settled, false);
    assert.ok(!sim.shown().some((dialog) => dialog.title === 'late'));
    assert.equal(operations().filter((op) => op === 'CoCreateInstance').length,
      POOL_SIZE);

    sim.release();
    assert.deepEqual(await Promise.all(busy), new Array(POOL_SIZE).fill(null));
    assert.equal(await late, 'C:\\late.txt');
    endCase(calls);
  });

test('calls pending at once settle each on its own, in any order',
  async (t) => {
    holdsDialogs(t);
    const calls = startCase();
    sim.answer({ kind: 'choose', paths: ['C:\\a1', 'C:\\a2'], hold: true,
      title: 'A' });
    sim.answer({ kind: 'fail', showResult: E_FAIL, hold: true, title: 'B' });
    sim.answer({ kind: 'choose', paths: ['C:\\c'], hold: true, title: 'C' });
    const settled = [];
    const track = (title, promise) => promise.then((value) => {
      settled.push(title);
      return value;
    });
    const pending = {
      A: track('A', fulfilment(calls, tessaly.pickFiles([], undefined, 'A'))),
      B: track('B', rejection(calls,
        tessaly.pickSaveFile([], undefined, undefined, 'B'))),
      C: track('C', fulfilment(calls, tessaly.pickDirectory(undefined, 'C'))),
    };
    await until('dialogs A, B and C to show', () => sim.showing() === 3);

    // Each settles when its own dialog closes, the others still open.
    const outcomes = {};
    for (const title of ['B', 'C', 'A']) {
      sim.release(title);
      outcomes[title] = await pending[title];
      assert.equal(settled.at(-1), title);
      assert.equal(sim.showing(), 3 - settled.length);
    }
    assert.deepEqual(settled, ['B', 'C', 'A']);
    assert.deepEqual(outcomes.A, ['C:\\a1', 'C:\\a2']);
    assert.equal(outcomes.B.message, 'File dialog box show failed.');
    assert.equal(outcomes.C, 'C:\\c');
    endCase(calls);
  });

test('failures at the same moment each reject with their own text',
  async (t) => {
    holdsDialogs(t);
    // Closed together, so that the three failures run side by side.
    for (let round = 0; round < 10; round += 1) {
      const calls = startCase();
      // Answers go by title; a fault counted across threads would not.
      sim.answer({ kind: 'fail', showResult: E_FAIL, hold: true,
        title: 'show fails' });
      sim.answer({ kind: 'choose', paths: ['C:\\x', '::{virtual}'], hold: true,
        title: 'set path fails' });
      sim.answer({ kind: 'choose', paths: ['::{virtual}'], hold: true,
        title: 'path fails' });
      const errors = Promise.all([
        rejection(calls, tessaly.pickFile([], undefined, 'show fails')),
        rejection(calls, tessaly.pickFiles([], undefined, 'set path fails')),
        rejection(calls,
          tessaly.pickSaveFile([], undefined, undefined, 'path fails')),
      ]);
      await until(`round ${round}: the three dialogs to show`,
        () => sim.showing() === 3);
      sim.release();
      assert.deepEqual((await errors).map((error) => error.message), [
        'File dialog box show failed.',
        'Could not get file path from shell item.',
        'Could not get file path from shell item returned by dialog.',
      ], `round ${round}`);
      // Three dialogs on three threads, each starting and ending its COM.
      assert.equal(new Set(sim.journal().map((c) => c.thread)).size, 3);
      endCase(calls);
    }
  });
