'use strict';
// The benchmarks that need Wine's real dialogs, in one Wine session:
//   - event-loop delay while a dialog is open, against no dialog open;
//   - time from the call to the visible dialog window, against a minimal
//     Windows program of ours that shows the same dialog directly through
//     COM (bench/native_dialog.cpp), runs alternating.
//
//   node bench/wine-benchmarks.js

const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, HANG_GUARD_MS,
} = require('../scripts/wine/wine-session');
const { createXdo } = require('../scripts/wine/xdo');
const { ROOT, median, report, target } = require('./lib');

const MODULE = path.join(ROOT, 'build', 'Release', 'tessaly.node');
const NATIVE = path.join(ROOT, 'build', 'windows', 'programs',
  'native_dialog.exe');
const WORK = path.join(ROOT, 'build', 'bench');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

async function eventLoopLag(session, xdo) {
  const dir = path.join(WORK, 'lag');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const phases = 5;
  // Each phase waits for its window and measures twice.
  const run = session.runNode(path.join(__dirname, 'wine', 'lag.js'),
    [toWindowsPath(MODULE), toWindowsPath(dir), String(phases), '2000'],
    { timeoutMs: phases * HANG_GUARD_MS });
  for (let k = 0; k < phases; k += 1) {
    await waitForFile(path.join(dir, `opened-${k}`));
    const id = await xdo.waitForWindow(`tessaly lag ${k}`);
    await xdo.sync(id);
    fs.writeFileSync(path.join(dir, `visible-${k}`), '');
    await waitForFile(path.join(dir, `measured-${k}`));
    await xdo.focus(id);
    await xdo.key('Escape');
  }
  await run.done;
  const results = JSON.parse(fs.readFileSync(path.join(dir, 'results.json')));
  const of = (phase, key) => median(results.filter((r) => r.phase === phase)
    .map((r) => r[key]));
  const idle = { p50: of('idle', 'p50'), p99: of('idle', 'p99') };
  const open = { p50: of('open', 'p50'), p99: of('open', 'p99') };
  return report('event-loop lag, dialog open vs none (Wine)', {
    'open p50 ms': open.p50.toFixed(2), 'open p99 ms': open.p99.toFixed(2),
    'none p50 ms': idle.p50.toFixed(2), 'none p99 ms': idle.p99.toFixed(2),
  }, open.p99 / idle.p99, target('<= 1.1 (p99)', (r) => r <= 1.1));
}

// Milliseconds from the start time a run wrote to its window showing. The
// window list is looked at every 5 ms (the resolution of the figure) until
// the guard runs out.
async function timeToWindow(xdo, title, startFile) {
  const deadline = Date.now() + HANG_GUARD_MS;
  let id;
  for (;;) {
    const ids = await xdo.listWindows(title);
    if (ids.length > 0) {
      id = ids[0];
      break;
    }
    if (Date.now() > deadline) {
      throw new Error(`no window ${JSON.stringify(title)} within ` +
        `${HANG_GUARD_MS} ms`);
    }
    await sleep(5);
  }
  const seen = Date.now();
  await waitForFile(startFile);
  const elapsed = seen - Number(fs.readFileSync(startFile, 'utf8'));
  await xdo.sync(id);
  await xdo.focus(id);
  await xdo.key('Escape');
  return elapsed;
}

async function callToWindow(session, xdo) {
  const dir = path.join(WORK, 'window');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const module = [];
  const native = [];
  for (let k = 0; k < 7; k += 1) {
    for (const kind of k % 2 === 0 ? ['module', 'native'] : ['native', 'module']) {
      const title = `tessaly window ${kind} ${k}`;
      const startFile = path.join(dir, `${kind}-${k}.start`);
      const run = kind === 'module'
        ? session.runNode(path.join(__dirname, 'wine', 'window-time.js'),
          [toWindowsPath(MODULE), title, toWindowsPath(startFile)])
        : session.spawnWine(NATIVE, [title,
          toWindowsPath(path.join(dir, `${kind}-${k}.outcome`)),
          toWindowsPath(startFile)]);
      (kind === 'module' ? module : native).push(
        await timeToWindow(xdo, title, startFile));
      await run.done;
    }
  }
  const moduleMs = median(module);
  const nativeMs = median(native);
  return report('call to visible window, module vs native program (Wine)', {
    'module ms': moduleMs.toFixed(0), 'native ms': nativeMs.toFixed(0),
    'module runs': module.join('/'), 'native runs': native.join('/'),
  }, moduleMs / nativeMs, target('<= 1.10', (r) => r <= 1.10));
}

async function main() {
  for (const file of [MODULE, NATIVE]) {
    if (!fs.existsSync(file)) throw new Error(`${file} is missing`);
  }
  const session = await startSession();
  const xdo = createXdo(session);
  try {
    // The lag phases come first: their dialogs also bring Wine's services
    // up, which the first dialog of a session waits for.
    const lag = await eventLoopLag(session, xdo);
    const window = await callToWindow(session, xdo);
    return lag && window;
  } finally {
    await session.end();
  }
}

module.exports = main;
if (require.main === module) main();
