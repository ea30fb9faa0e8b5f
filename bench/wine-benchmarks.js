'use strict';
// The benchmarks that need Wine's real dialogs, in one Wine session:
//   - event-loop delay while a dialog is open, against no dialog open;
//   - time from the call to the visible dialog window, against a minimal
//     Windows program of ours that shows the same dialog directly through
//     COM (bench/native_dialog.cpp), runs alternating; the window is seen
//     mapped through X events (scripts/wine/window-events.js).
//
//   node bench/wine-benchmarks.js

const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, HANG_GUARD_MS,
} = require('../scripts/wine/wine-session');
const { createXdo } = require('../scripts/wine/xdo');
const { followWindows } = require('../scripts/wine/window-events');
const { ROOT, median, report, target } = require('./lib');

const MODULE = path.join(ROOT, 'build', 'Release', 'tessaly.node');
const NATIVE = path.join(ROOT, 'build', 'windows', 'programs',
  'native_dialog.exe');
// The kinds of dialog measured: the file dialog (pickFile), or a message
// box (showMessageBox), each with its native baseline and the key that
// closes it (Wine's own task dialog takes no Escape without a Cancel
// button; Alt+F4 closes both).
const KINDS = {
  file: { arg: [], native: NATIVE, close: 'Escape', what: 'dialog' },
  message: { arg: ['message'], native: path.join(ROOT, 'build', 'windows',
    'programs', 'native_message_box.exe'), close: 'alt+F4',
  what: 'message box' },
};
const WORK = path.join(ROOT, 'build', 'bench');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ms = (values) => values.map((v) => v.toFixed(1)).join('/');

// The driver and the runs under Wine tell each other by files; a wait for
// one only guards against a run that hangs.
async function waitForFile(file) {
  const deadline = Date.now() + HANG_GUARD_MS;
  while (!fs.existsSync(file)) {
    if (Date.now() > deadline) {
      throw new Error(`no ${file} within ${HANG_GUARD_MS} ms`);
    }
    await sleep(10);
  }
}

async function eventLoopLag(session, xdo, kind = KINDS.file) {
  const dir = path.join(WORK, 'lag');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const phases = 5;
  // Each phase waits for its window and measures twice.
  const run = session.runNode(path.join(__dirname, 'wine', 'lag.js'),
    [toWindowsPath(MODULE), toWindowsPath(dir), String(phases), '2000',
      ...kind.arg],
    { timeoutMs: phases * HANG_GUARD_MS });
  for (let k = 0; k < phases; k += 1) {
    await waitForFile(path.join(dir, `opened-${k}`));
    const id = await xdo.waitForWindow(`tessaly lag ${k}`);
    await xdo.sync(id);
    fs.writeFileSync(path.join(dir, `visible-${k}`), '');
    await waitForFile(path.join(dir, `measured-${k}`));
    await xdo.focus(id);
    await xdo.key(kind.close);
  }
  await run.done;
  const results = JSON.parse(fs.readFileSync(path.join(dir, 'results.json')));
  const of = (phase, key) => median(results.filter((r) => r.phase === phase)
    .map((r) => r[key]));
  const idle = { p50: of('idle', 'p50'), p99: of('idle', 'p99') };
  const open = { p50: of('open', 'p50'), p99: of('open', 'p99') };
  return report(`event-loop lag, ${kind.what} open vs none (Wine)`, {
    'open p50 ms': open.p50.toFixed(2), 'open p99 ms': open.p99.toFixed(2),
    'none p50 ms': idle.p50.toFixed(2), 'none p99 ms': idle.p99.toFixed(2),
  }, open.p99 / idle.p99, target('<= 1.1 (p99)', (r) => r <= 1.1));
}

// Milliseconds from the start time a run wrote to its window showing: the
// instant the X event of its mapping reached the driver, which follows the
// display's events as they come (no look at the window list now and then,
// whose resolution would be the start of the processes that look). Both
// programs write their start in whole milliseconds of the machine's clock,
// which is the driver's too. `ended` aborts once the run has ended: its
// window will not come.
async function timeToWindow(windows, xdo, title, startFile, ended,
  closeKey) {
  const showing = await windows.waitForShown(title, { signal: ended });
  await waitForFile(startFile);
  const elapsed = showing.shownAt -
    Number(fs.readFileSync(startFile, 'utf8'));
  await xdo.sync(showing.id);
  await xdo.focus(showing.id);
  await xdo.key(closeKey);
  return elapsed;
}

// `later` (message boxes only): each run shows a warm-up box first, which
// the driver closes as it shows, and the timed box is the run's second.
async function callToWindow(session, xdo, windows, dialog = KINDS.file,
  later = false) {
  const dir = path.join(WORK, 'window');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const module = [];
  const native = [];
  let nativeLoadedAtStart = 0;
  const when = later ? ['later'] : [];
  for (let k = 0; k < 7; k += 1) {
    for (const kind of k % 2 === 0 ? ['module', 'native'] : ['native', 'module']) {
      const title = `tessaly window ${kind} ${k}`;
      const startFile = path.join(dir, `${kind}-${k}.start`);
      const outcomeFile = path.join(dir, `${kind}-${k}.outcome`);
      const run = kind === 'module'
        ? session.runNode(path.join(__dirname, 'wine', 'window-time.js'),
          [toWindowsPath(MODULE), title, toWindowsPath(startFile),
            ...dialog.arg, ...when])
        : session.spawnWine(dialog.native, [title, toWindowsPath(outcomeFile),
          toWindowsPath(startFile), ...when]);
      const ended = new AbortController();
      run.done.then(() => ended.abort(new Error(`${title}: the run ended ` +
        'before its window showed')), (error) => ended.abort(error));
      if (later) {
        const warmUp = await windows.waitForShown(`${title} warm-up`,
          { signal: ended.signal });
        await xdo.sync(warmUp.id);
        await xdo.focus(warmUp.id);
        await xdo.key(dialog.close);
      }
      (kind === 'module' ? module : native).push(
        await timeToWindow(windows, xdo, title, startFile, ended.signal,
          dialog.close));
      await run.done;
      if (kind === 'native' && fs.existsSync(outcomeFile) &&
        fs.readFileSync(outcomeFile, 'utf8').endsWith(' loaded-at-start')) {
        nativeLoadedAtStart += 1;
      }
    }
  }
  const moduleMs = median(module);
  const nativeMs = median(native);
  const figures = {
    'module ms': moduleMs.toFixed(0), 'native ms': nativeMs.toFixed(0),
    'module runs': ms(module), 'native runs': ms(native),
  };
  if (dialog === KINDS.message) {
    // The native program's clock starts before it loads the common controls
    // itself; this says whether they had been loaded before all the same.
    figures['native runs with comctl32 loaded at clock start'] =
      `${nativeLoadedAtStart}/${native.length}`;
  }
  const which = later ? ', a later box of the process' : '';
  return report(`call to visible ${dialog.what}, module vs native program ` +
    `(Wine${which})`, figures, moduleMs / nativeMs,
  target('<= 1.10', (r) => r <= 1.10));
}

async function main() {
  for (const file of [MODULE, NATIVE]) {
    if (!fs.existsSync(file)) throw new Error(`${file} is missing`);
  }
  const session = await startSession();
  const xdo = createXdo(session);
  const windows = await followWindows(session);
  try {
    // The lag phases come first: their dialogs also bring Wine's services
    // up, which the first dialog of a session waits for.
    const lag = await eventLoopLag(session, xdo);
    const window = await callToWindow(session, xdo, windows);
    return lag && window;
  } finally {
    windows.close();
    await session.end();
  }
}

module.exports = main;
module.exports.KINDS = KINDS;
module.exports.eventLoopLag = eventLoopLag;
module.exports.callToWindow = callToWindow;
if (require.main === module) main();
