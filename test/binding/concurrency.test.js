'use strict';
// Dialogs that stay open: the event loop keeps running, the call has long
// returned its promise, the job holds its record until it settles, and
// several calls pending at once settle each on its own.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  tessaly, sim, E_FAIL, FUNCTIONS, argumentsFor, call, fulfilment, rejection,
  startCase, endCase, operations, ticksUntil,
} = require('./helpers');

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

test('the event loop runs while a dialog is open', async () => {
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

    let timerTicks = 0;
    const timer = setInterval(() => { timerTicks += 1; }, 1);
    let turns;
    try {
      await ticksUntil(() => sim.showing() === 1);
      // Turns of the loop and timer ticks go on while the dialog is open.
      const ticksAtShow = timerTicks;
      turns = await ticksUntil(() => timerTicks >= ticksAtShow + 5);
    } finally {
      clearInterval(timer);
    }
    assert.ok(turns > 0, fn.name);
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
  async () => {
    const calls = startCase();
    // Hold every thread of the pool in a dialog, so that the next call's
    // dialog cannot start until one of them closes.
    const poolSize = Number(process.env.UV_THREADPOOL_SIZE) || 4;
    const busy = [];
    for (let i = 0; i < poolSize; i += 1) {
      const title = `busy ${i}`;
      sim.answer({ kind: 'cancel', hold: true, title });
      busy.push(fulfilment(calls, tessaly.pickDirectory(undefined, title)));
    }
    await ticksUntil(() => sim.showing() === poolSize);

    sim.answer({ kind: 'choose', paths: ['C:\\late.txt'], title: 'late' });
    let settled = false;
    const promise = tessaly.pickFile([], undefined, 'late');
    const late = fulfilment(calls, promise).then((value) => {
      settled = true;
      return value;
    });
    await new Promise((resolve) => setTimeout(resolve, 30));
    assert.equal(settled, false);
    assert.ok(!sim.shown().some((dialog) => dialog.title === 'late'));
    assert.equal(operations().filter((op) => op === 'CoCreateInstance').length,
      poolSize);

    sim.release();
    assert.deepEqual(await Promise.all(busy), new Array(poolSize).fill(null));
    assert.equal(await late, 'C:\\late.txt');
    endCase(calls);
  });

test('calls pending at once settle each on its own, in any order',
  async () => {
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
    await ticksUntil(() => sim.showing() === 3);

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
  async () => {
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
      await ticksUntil(() => sim.showing() === 3);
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
