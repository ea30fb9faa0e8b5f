'use strict';
// The lifecycle benchmarks on Wine's real dialogs, in one Wine session, with
// node.exe running test/e2e/scenario-runner.js:
//   - abort: from abort() to the rejected promise, and from abort() to the
//     dialog's window gone, against the time from the call to the visible
//     window, of the same dialogs;
//   - exit: from process.exit() to the end of node.exe with four dialogs
//     open, against the same process after its four dialogs have closed,
//     runs alternating (and, for comparison, a process that never opened
//     one).
//
//   node bench/wine-lifecycle.js
//
// Every instant is on one clock, in milliseconds since 1970 to a fraction:
// node.exe takes performance.timeOrigin + performance.now(), which under
// Wine reads the machine's clock as the driver's does, for the call, the
// abort() and the rejection (in its handler), and process.exit(); the
// driver takes the same sum when X reports the window mapped and unmapped
// (X events as they arrive, not a look at the window list now and then) and
// when node.exe's process has ended (its exit, as the child's 'exit' event).

const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, guarded, HANG_GUARD_MS,
} = require('../scripts/wine/wine-session');
const { createXdo } = require('../scripts/wine/xdo');
const { followWindows } = require('../scripts/wine/window-events');
const { now } = require('../scripts/wine/x11');
const { startRun, MODULE } = require('../test/e2e/scenario-run');
const { ROOT, median, report, target } = require('./lib');

const WORK = path.join(ROOT, 'build', 'bench', 'lifecycle');
const ABORT_DIALOGS = 9;
const EXIT_RUNS = 21;

const ms = (values) => values.map((v) => v.toFixed(1)).join('/');
// The lowest and highest ratio of one dialog's figures.
function spread(parts, wholes) {
  const ratios = parts.map((part, i) => part / wholes[i]);
  return `${Math.min(...ratios).toFixed(3)}..${Math.max(...ratios).toFixed(3)}`;
}

// One node.exe shows a dialog, then another, each aborted once it is
// visible and ready. The first dialog of a process waits for Wine's
// services (about a second): it is shown and aborted, not counted.
async function abortTimes(session, xdo, windows) {
  const title = (k) => `tessaly bench abort ${k}`;
  const scenarios = Array.from({ length: ABORT_DIALOGS + 1 }, (_, k) => ({
    id: `abort-${k}`,
    calls: [{ fn: 'pickFile', args: [[], '', title(k)],
      signal: 'open' }],
  }));
  const run = startRun(session, WORK, 'abort', scenarios);
  const toWindow = [];
  const toRejection = [];
  const toGone = [];
  try {
    for (const [k, { id }] of scenarios.entries()) {
      const showing = await windows.waitForShown(title(k),
        { signal: run.ended });
      await xdo.sync(showing.id);
      run.command({ command: 'abort', id, call: 0 });
      const mine = (predicate) => run.outcomes.next((e) =>
        e.id === id && predicate(e), { what: `${id}'s lines` });
      const abort = await mine((e) => e.event === 'command');
      const rejection = await mine((e) => e.call === 0 && 'error' in e);
      const done = await mine((e) => e.event === 'done');
      const gone = await windows.waitForGone(showing);
      if (rejection.error.name !== 'AbortError') {
        throw new Error(`${id}: ${JSON.stringify(rejection)}`);
      }
      if (k === 0) continue;
      toWindow.push(showing.shownAt - done.calledAt);
      toRejection.push(rejection.at - abort.at);
      toGone.push(gone - abort.at);
    }
    await run.done;
  } finally {
    run.giveUp();
  }
  return { toWindow, toRejection, toGone };
}

// One node.exe run: four dialogs shown (or none), closed by their signals
// when `close`, then process.exit(). Milliseconds from the exit call to the
// end of the process.
async function exitTime(session, xdo, windows, kind, k) {
  const id = `exit-${kind}-${k}`;
  const titles = kind === 'none' ? []
    : [0, 1, 2, 3].map((i) => `tessaly bench ${id} ${i}`);
  const run = startRun(session, WORK, id, [{ id, awaitRelease: true,
    calls: titles.map((t) => ({ fn: 'pickFile', args: [[], '', t],
      signal: 'open' })) }]);
  try {
    await run.outcomes.next((e) => e.id === id && e.event === 'started',
      { what: `start of ${id}` });
    const showings = [];
    for (const t of titles) {
      showings.push(await windows.waitForShown(t, { signal: run.ended }));
    }
    for (const showing of showings) await xdo.sync(showing.id);
    if (kind === 'closed') {
      for (const call of titles.keys()) {
        run.command({ command: 'abort', id, call });
      }
      for (const showing of showings) await windows.waitForGone(showing);
    }
    const ended = run.done.then(() => now());
    run.command({ command: 'exit', code: 0 });
    const [result, endAt] = await Promise.all([run.done, ended]);
    if (result.code !== 0) {
      throw new Error(`${id} ended with ${result.code}: ${result.stderr}`);
    }
    const exiting = await run.outcomes.next((e) => e.event === 'exiting',
      { what: `${id}'s exit` });
    return endAt - exiting.at;
  } finally {
    run.kill();
  }
}

async function exitTimes(session, xdo, windows) {
  const times = { open: [], closed: [], none: [] };
  for (let k = 0; k < EXIT_RUNS; k += 1) {
    const order = k % 2 === 0 ? ['open', 'closed', 'none']
      : ['none', 'closed', 'open'];
    for (const kind of order) {
      times[kind].push(await exitTime(session, xdo, windows, kind, k));
    }
  }
  return times;
}

async function main() {
  if (!fs.existsSync(MODULE)) throw new Error(`${MODULE} is missing`);
  fs.rmSync(WORK, { recursive: true, force: true });
  fs.mkdirSync(WORK, { recursive: true });
  const session = await startSession();
  const xdo = createXdo(session);
  const windows = await followWindows(session);
  try {
    // A run that hangs must not hold the benchmark for ever.
    const abort = await guarded('end of the abort benchmark',
      abortTimes(session, xdo, windows),
      (ABORT_DIALOGS + 1) * HANG_GUARD_MS);
    const window = median(abort.toWindow);
    const rejection = median(abort.toRejection);
    const gone = median(abort.toGone);
    const rejected = report('abort() to rejected promise, against call to ' +
      'visible window (Wine)', {
      'abort to rejection ms': rejection.toFixed(2),
      'call to window ms': window.toFixed(1),
      'rejection runs': ms(abort.toRejection),
      'window runs': ms(abort.toWindow),
      'per-dialog ratios': spread(abort.toRejection, abort.toWindow),
    }, rejection / window, target('<= 0.5', (r) => r <= 0.5));
    const closed = report('abort() to window gone, against call to visible ' +
      'window (Wine)', {
      'abort to gone ms': gone.toFixed(1),
      'call to window ms': window.toFixed(1),
      'gone runs': ms(abort.toGone),
      'per-dialog ratios': spread(abort.toGone, abort.toWindow),
    }, gone / window, target('<= 0.5', (r) => r <= 0.5));

    const exit = await guarded('end of the exit benchmark',
      exitTimes(session, xdo, windows), 3 * EXIT_RUNS * HANG_GUARD_MS);
    const open = median(exit.open);
    const none = median(exit.closed);
    const exited = report('process.exit() to end of node.exe, four dialogs ' +
      'open against none open (Wine)', {
      'open ms': open.toFixed(1), 'none open ms': none.toFixed(1),
      'never opened ms': median(exit.none).toFixed(1),
      'open runs': ms(exit.open), 'none open runs': ms(exit.closed),
      'never opened runs': ms(exit.none),
    }, open / none, target('<= 1.5', (r) => r <= 1.5));
    return rejected && closed && exited;
  } finally {
    windows.close();
    await session.end();
  }
}

module.exports = main;
if (require.main === module) main();
