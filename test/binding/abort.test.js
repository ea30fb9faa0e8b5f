'use strict';
// An AbortSignal in the options object: aborting closes the dialog or keeps
// it from ever showing, the promise rejects once with Node's kind of abort
// error, and nothing is left behind on any of these ways.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { getEventListeners } = require('node:events');
const {
  tessaly, sim, POOL_SIZE, E_FAIL, FUNCTIONS, withOptions, call, fulfilment,
  rejection, thrownBy, startCase, endCase, assertNothingStarted, operations,
  until, untilJobsGone, holdsDialogs,
} = require('./helpers');
const { guarded } = require('./sim-wait');

function assertAbortError(error, reason, what) {
  assert.ok(error instanceof Error, `${what}: ${error}`);
  assert.equal(error.name, 'AbortError', what);
  assert.equal(error.code, 'ABORT_ERR', what);
  assert.equal(error.message, 'The operation was aborted', what);
  assert.equal(error.cause, reason, what);
}

test('a signal that has aborted already rejects at once and opens nothing',
  async () => {
    for (const fn of FUNCTIONS) {
      const calls = startCase();
      const reason = new Error(`no ${fn.name} today`);
      const signal = AbortSignal.abort(reason);
      const promise = call(fn, withOptions(fn, { signal },
        { title: 'never shown' }));
      const error = await rejection(calls, promise);
      assertAbortError(error, reason, fn.name);
      assert.deepEqual(sim.journal(), [], `${fn.name}: platform calls made`);
      assert.equal(sim.audit().bindingHeapBlocks, 0, fn.name);
      assert.equal(getEventListeners(signal, 'abort').length, 0, fn.name);
      endCase(calls);
    }
  });

test('aborting a shown dialog closes it and rejects with the reason',
  async (t) => {
    holdsDialogs(t);
    for (const fn of FUNCTIONS) {
      const calls = startCase();
      const title = `abort ${fn.name}`;
      sim.answer({ kind: 'choose', paths: ['C:\\not taken'], hold: true,
        title });
      const controller = new AbortController();
      const promise = call(fn, withOptions(fn,
        { signal: controller.signal }, { title }));
      const outcome = rejection(calls, promise);
      await until(`${title} to show`, () => sim.showing() === 1);
      assert.equal(getEventListeners(controller.signal, 'abort').length, 1);

      const reason = new Error('the user went away');
      controller.abort(reason);
      // The promise rejects at once; the dialog closes on its own thread.
      assertAbortError(await outcome, reason, fn.name);
      assert.equal(getEventListeners(controller.signal, 'abort').length, 0);
      await untilJobsGone(title);
      assert.ok(operations().includes('Close'),
        `${fn.name}: the dialog was not closed: ${operations()}`);
      endCase(calls);
    }
  });

test('an abort while the dialog has no window yet, or while its prompt is ' +
  'up, rejects at once, and the dialog closes once it can', async (t) => {
  holdsDialogs(t);
  // WM_COMMAND and TDM_CLICK_BUTTON with IDNO, and WM_CLOSE.
  const promptAnswers = ['0x111', '0x466', '0x10'];
  const cases = [
    // IOleWindow::GetWindow gives no window for the first three asks: the
    // close is tried again on the retry timer until it gives one.
    { what: 'no window yet', noWindowFor: 3, closing: ['SetTimer', 'Close'] },
    // The overwrite prompt disables the dialog, which ignores Close
    // meanwhile: the prompt is answered No first, the dialog closed at the
    // next tick.
    { what: 'prompt up', prompt: true,
      closing: [...promptAnswers.map((m) => `PostMessageW ${m}`), 'SetTimer',
        'Close'] },
  ];
  for (const { what, noWindowFor, prompt, closing } of cases) {
    const calls = startCase();
    sim.answer({ kind: 'choose', paths: ['C:\\not taken'], hold: true,
      noWindowFor, prompt, title: what });
    const controller = new AbortController();
    const outcome = rejection(calls, tessaly.pickSaveFile([], undefined,
      undefined, what, undefined, undefined, { signal: controller.signal }));
    await until(`${what}: the dialog to show`, () => sim.showing() === 1);
    const reason = new Error(what);
    controller.abort(reason);
    assertAbortError(await outcome, reason, what);
    await untilJobsGone(what);
    const journal = sim.journal();
    const steps = journal.flatMap((c) => {
      if (c.operation === 'PostMessageW') return [`PostMessageW ${c.args[1]}`];
      return ['SetTimer', 'Close'].includes(c.operation) ? [c.operation] : [];
    });
    assert.deepEqual(steps, closing, what);
    const windowAsks = journal.filter((c) => c.object.startsWith('dialog') &&
      c.operation === 'GetWindow').length;
    assert.equal(windowAsks, noWindowFor === undefined ? 2 : noWindowFor + 1,
      what);
    endCase(calls);
  }
});

test('an abort while the call waits for a pool thread rejects at once, ' +
  'and its dialog never shows', async (t) => {
  holdsDialogs(t);
  const calls = startCase();
  // Every thread of the pool holds a dialog, so the next call waits.
  const busy = [];
  for (let i = 0; i < POOL_SIZE; i += 1) {
    sim.answer({ kind: 'cancel', hold: true, title: `busy ${i}` });
    busy.push(fulfilment(calls, tessaly.pickDirectory(undefined, `busy ${i}`)));
  }
  await until('the pool to be full', () => sim.showing() === POOL_SIZE);

  const controller = new AbortController();
  const waiting = rejection(calls, tessaly.pickFile([], undefined, 'waiting',
    undefined, undefined, { signal: controller.signal }));
  const reason = new Error('not needed');
  controller.abort(reason);
  // Rejected while every thread is still taken.
  assertAbortError(await waiting, reason, 'queued call');
  assert.equal(sim.showing(), POOL_SIZE);

  sim.release();
  assert.deepEqual(await Promise.all(busy), new Array(POOL_SIZE).fill(null));
  await untilJobsGone('queued call');
  assert.ok(!sim.shown().some((dialog) => dialog.title === 'waiting'));
  assert.equal(operations().filter((op) => op === 'CoCreateInstance').length,
    POOL_SIZE, 'the aborted call made a dialog');
  endCase(calls);
});

test('an abort after the promise settled changes nothing', async () => {
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    const controller = new AbortController();
    sim.answer({ kind: 'choose', paths: ['C:\\kept'] });
    const value = await fulfilment(calls, call(fn, withOptions(fn,
      { signal: controller.signal })));
    assert.deepEqual(value, fn.list ? ['C:\\kept'] : 'C:\\kept', fn.name);
    // The listener went with the settlement.
    assert.equal(getEventListeners(controller.signal, 'abort').length, 0);
    controller.abort();
    endCase(calls);
  }
});

test('the user accepting and an abort in the same instant: the first to ' +
  'reach the event loop decides, and the promise settles once', async (t) => {
  holdsDialogs(t);
  // The user accepts, and before the outcome is back on the main thread the
  // program aborts: the abort came first there.
  {
    const calls = startCase();
    sim.answer({ kind: 'choose', paths: ['C:\\late'], hold: true,
      title: 'abort first' });
    const controller = new AbortController();
    const outcome = rejection(calls, tessaly.pickFile([], undefined,
      'abort first', undefined, undefined, { signal: controller.signal }));
    await until('the dialog to show', () => sim.showing() === 1);
    sim.release('abort first');
    const reason = new Error('abort first');
    controller.abort(reason);
    assertAbortError(await outcome, reason, 'abort first');
    // The chosen path that came back too late is freed with the job.
    await untilJobsGone('abort first');
    endCase(calls);
  }
  // The outcome is back first: the abort that follows changes nothing.
  {
    const calls = startCase();
    sim.answer({ kind: 'choose', paths: ['C:\\first'], hold: true,
      title: 'user first' });
    const controller = new AbortController();
    const outcome = fulfilment(calls, tessaly.pickFiles([], undefined,
      'user first', undefined, undefined, { signal: controller.signal }));
    await until('the dialog to show', () => sim.showing() === 1);
    sim.release('user first');
    const value = await outcome;
    controller.abort();
    assert.deepEqual(value, ['C:\\first']);
    endCase(calls);
  }
});

test('one signal for several calls aborts each of them, shown or queued',
  async (t) => {
    holdsDialogs(t);
    const calls = startCase();
    const controller = new AbortController();
    const { signal } = controller;
    const pending = [];
    for (const fn of FUNCTIONS) {
      const title = `shared ${fn.name}`;
      sim.answer({ kind: 'cancel', hold: true, title });
      pending.push(rejection(calls, call(fn, withOptions(fn, { signal },
        { title }))));
    }
    // With the default pool of four, the fifth call waits for a thread.
    const showing = Math.min(FUNCTIONS.length, POOL_SIZE);
    await until('the dialogs to show', () => sim.showing() === showing);
    assert.equal(getEventListeners(signal, 'abort').length, FUNCTIONS.length);
    controller.abort();
    for (const error of await Promise.all(pending)) {
      assertAbortError(error, signal.reason, 'shared signal');
    }
    await untilJobsGone('shared signal');
    assert.equal(getEventListeners(signal, 'abort').length, 0);
    endCase(calls);
  });

test('an abort whose AbortError cannot be made still rejects, with a plain ' +
  'Error, and closes the dialog', async (t) => {
  holdsDialogs(t);
  const OriginalError = Error;
  // Each undoes itself; script code that makes building the AbortError fail.
  const cases = [
    { what: 'a reason getter that throws', spoil: (signal) => {
      Object.defineProperty(signal, 'reason', { configurable: true,
        get() { throw new OriginalError('no reason'); } });
      return () => delete signal.reason;
    } },
    { what: 'an Error that is not a function', spoil: () => {
      globalThis.Error = undefined;
      return () => { globalThis.Error = OriginalError; };
    } },
    { what: 'an Error that throws', spoil: () => {
      globalThis.Error = function Error() {
        throw new OriginalError('no errors today');
      };
      return () => { globalThis.Error = OriginalError; };
    } },
    { what: 'a code setter that throws', spoil: () => {
      Object.defineProperty(OriginalError.prototype, 'code', {
        configurable: true, set() { throw new OriginalError('no code'); } });
      return () => delete OriginalError.prototype.code;
    } },
  ];
  for (const { what, spoil } of cases) {
    const calls = startCase();
    sim.answer({ kind: 'cancel', hold: true, title: what });
    const controller = new AbortController();
    const outcome = rejection(calls, tessaly.pickFile([], undefined, what,
      undefined, undefined, { signal: controller.signal }));
    await until(`${what}: the dialog to show`, () => sim.showing() === 1);
    const undo = spoil(controller.signal);
    try {
      controller.abort(new OriginalError(what));
    } finally {
      undo();
    }
    const error = await guarded(`${what}: the rejection`, outcome);
    assert.ok(error instanceof OriginalError, `${what}: ${error}`);
    assert.equal(error.message, 'The operation was aborted', what);
    assert.equal(error.name, 'Error', what);
    await untilJobsGone(what);
    endCase(calls);
  }
});

test('a signal that refuses the listener: the call throws what it threw, ' +
  'and its promise is let go', () => {
  const refusal = new Error('not listening');
  const cases = [
    { what: 'addEventListener throws',
      addEventListener: () => { throw refusal; },
      check: (value) => value === refusal },
    { what: 'addEventListener throws a string',
      addEventListener: () => { throw 'not listening'; },
      check: (value) => value === 'not listening' },
    { what: 'no addEventListener', addEventListener: undefined,
      check: (value) => value instanceof TypeError },
  ];
  for (const { what, addEventListener, check } of cases) {
    for (const fn of FUNCTIONS) {
      const calls = startCase();
      const { signal } = new AbortController();
      signal.addEventListener = addEventListener;
      const { value } = thrownBy(() => call(fn, withOptions(fn, { signal })));
      assert.ok(check(value), `${fn.name}, ${what}: threw ${value}`);
      assertNothingStarted(`${fn.name}, ${what}`);
      endCase(calls);
    }
  }
  // The leak checkers (the asan and valgrind levels) tell at the end of the
  // file whether the runtime's handle of each promise was freed.
});

test('an abort whose close cannot reach the dialog\'s thread at first ' +
  'closes it on a later try', async (t) => {
  holdsDialogs(t);
  const calls = startCase();
  sim.answer({ kind: 'choose', paths: ['C:\\not taken'], hold: true,
    title: 'close refused' });
  const controller = new AbortController();
  const outcome = rejection(calls, tessaly.pickDirectories(undefined,
    'close refused', undefined, undefined, { signal: controller.signal }));
  await until('the dialog to show', () => sim.showing() === 1);
  sim.failCall('PostThreadMessageW', 1, E_FAIL);
  const reason = new Error('close refused');
  controller.abort(reason);
  assertAbortError(await outcome, reason, 'close refused');
  await untilJobsGone('close refused');
  const posts = sim.journal().filter((c) => c.operation ===
    'PostThreadMessageW').map((c) => c.result);
  assert.deepEqual(posts, ['E_FAIL', 'S_OK']);
  assert.ok(operations().includes('Close'), operations().join(' '));
  endCase(calls);
});
