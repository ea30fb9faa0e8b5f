'use strict';
// Dialogs of a Worker: when the Worker ends (terminate(), or its own
// process.exit()), its dialogs close, terminate() settles, a call of it
// still waiting for the pool never shows its dialog, nothing is left behind,
// and the process lives on.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { once } = require('node:events');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const {
  tessaly, MODULE_PATH, POOL_SIZE, sim, fulfilment, startCase, endCase, until,
  untilJobsGone, holdsDialogs,
} = require('./helpers');
const { guarded } = require('./sim-wait');

const FIXTURE = path.join(__dirname, 'fixtures', 'exit-with-dialogs.js');

function startWorker(t, settings) {
  const worker = new Worker(FIXTURE, { workerData: {
    TESSALY_SIM_MODULE: MODULE_PATH, PREFIX: 'worker', ...settings } });
  t.after(() => worker.terminate());
  return worker;
}

// What the Worker posted first: the dialogs it has showing.
async function showingIn(worker) {
  const [message] = await guarded('the Worker\'s dialogs to show',
    once(worker, 'message'));
  return message.showing;
}

// A main-thread dialog still works afterwards.
async function assertProcessLivesOn(calls) {
  sim.answer({ kind: 'choose', paths: ['C:\\after'] });
  assert.equal(await fulfilment(calls, tessaly.pickFile([])), 'C:\\after');
}

test('a Worker ended by terminate() or by its own process.exit() with ' +
  'dialogs open closes them and ends with its code', async (t) => {
  holdsDialogs(t);
  const terminate = (worker) => worker.terminate();
  const exit = (worker) => once(worker, 'exit').then(([c]) => c);
  const ENDINGS = [
    { what: 'terminate()', settings: { END: 'wait' }, exitCode: 1,
      end: terminate },
    { what: 'process.exit()', settings: { END: 'exit', EXIT_CODE: '5' },
      exitCode: 5, end: exit },
    // The first dialog's close cannot reach its thread: it is told again.
    { what: 'terminate(), a close failing once',
      settings: { END: 'wait', FAIL_CLOSE: '1' }, exitCode: 1,
      end: terminate },
    { what: 'process.exit(), a close failing once',
      settings: { END: 'exit', EXIT_CODE: '5', FAIL_CLOSE: '1' }, exitCode: 5,
      end: exit },
    { what: 'terminate(), message boxes',
      settings: { END: 'wait', MESSAGE_BOXES: '1' }, exitCode: 1,
      end: terminate },
  ];
  for (const { what, settings, exitCode, end } of ENDINGS) {
    const calls = startCase();
    const worker = startWorker(t, settings);
    assert.equal((await showingIn(worker)).length, POOL_SIZE, what);
    assert.equal(await guarded(`the Worker to end by ${what}`, end(worker)),
      exitCode, what);
    await untilJobsGone(`the Worker ended by ${what}`);
    // The call that waited for the pool never showed.
    assert.equal((settings.MESSAGE_BOXES ? sim.messageBoxes() : sim.shown())
      .length, POOL_SIZE, what);
    const posts = sim.journal().filter((c) => c.operation ===
      'PostThreadMessageW').map((c) => c.result);
    assert.deepEqual(posts, settings.FAIL_CLOSE
      ? ['E_FAIL', ...new Array(POOL_SIZE).fill('S_OK')]
      : new Array(POOL_SIZE).fill('S_OK'), what);
    await assertProcessLivesOn(calls);
    endCase(calls);
  }
});

test('terminate() settles while every call of the Worker waits for the pool',
  async (t) => {
    holdsDialogs(t);
    const calls = startCase();
    // The main thread holds every thread of the pool in a dialog.
    const busy = [];
    for (let i = 0; i < POOL_SIZE; i += 1) {
      sim.answer({ kind: 'cancel', hold: true, title: `main ${i}` });
      busy.push(fulfilment(calls,
        tessaly.pickDirectory(undefined, `main ${i}`)));
    }
    await until('the pool to be full', () => sim.showing() === POOL_SIZE);
    const worker = startWorker(t, { END: 'wait', SHOWING: '0' });
    await showingIn(worker);
    await guarded('terminate()', worker.terminate());
    // Taken off the queue: once the pool is free, none of them shows.
    sim.release();
    assert.deepEqual(await Promise.all(busy), new Array(POOL_SIZE).fill(null));
    await untilJobsGone('the Worker');
    assert.ok(sim.shown().every((dialog) => dialog.title.startsWith('main')));
    endCase(calls);
  });
