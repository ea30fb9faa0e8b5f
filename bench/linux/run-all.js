'use strict';
// Linux benchmarks on a private bus, Xvfb and the real desktop portal, as
// ratios within one run:
// - call to visible dialog window: the module's pickFile against zenity
//   --file-selection started as a child process per dialog (as script
//   packages do), and against a minimal GTK program of ours (gtk_chooser.c);
//   the window counts as visible when X reports it mapped, as the event
//   arrives (not at a look at the window list now and then), on the clock
//   the start was taken on;
// - the event loop's delay (p99) while a portal dialog is open, against
//   none open, phases alternating. Node's histogram records the whole time
//   between two of its 1 ms timers; the 1 ms is taken off, so that the
//   figures (and their ratio) are the lag itself, not lag plus a fixed
//   interval that would bring any ratio close to 1.
//   node bench/linux/run-all.js [runs]

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const { startSession, ROOT } = require('../../scripts/portal/portal-session');
const { GtkUser } = require('../../scripts/portal/gtk-user');
const { followWindows } = require('../../scripts/wine/window-events');
const { now } = require('../../scripts/wine/x11');
const { median, report, target } = require('../lib');

// A multiple of three: each kind of dialog comes first, second and third
// in as many runs.
const RUNS = Number(process.argv[2] || 9);
const OUT = path.join(ROOT, 'build', 'bench-linux');
const LAG_PHASES = 8;
const LAG_MEASURE_MS = 2000;
const LAG_RESOLUTION_MS = 1;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The event loop's delay over LAG_MEASURE_MS beyond the sampling interval,
// in ms.
async function measureLag() {
  const histogram = monitorEventLoopDelay({ resolution: LAG_RESOLUTION_MS });
  histogram.enable();
  await sleep(LAG_MEASURE_MS);
  histogram.disable();
  const beyond = (q) =>
    Math.max(0, histogram.percentile(q) / 1e6 - LAG_RESOLUTION_MS);
  return { p50: beyond(50), p99: beyond(99) };
}

const ms = (values) => values.map((v) => v.toFixed(0)).join('/');

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const chooser = path.join(OUT, 'gtk_chooser');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'],
    { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O2', path.join(__dirname, 'gtk_chooser.c'), '-o',
    chooser, ...flags]);
  const session = await startSession({ services: 'portal', display: true,
    name: 'bench' });
  for (const key of ['DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
    'DISPLAY']) {
    process.env[key] = session.env[key];
  }
  const tessaly = require(path.join(ROOT, 'build', 'linux', 'tessaly.node'));
  const user = new GtkUser(session);
  // Xvfb of the session takes connections without authorisation, as the
  // follower's connection expects.
  const windows = await followWindows(session).catch(async (error) => {
    await session.end();
    throw error;
  });
  let n = 0;
  // Time from the start to the visible window, then the window is closed.
  const timeWindow = async (start, close) => {
    const title = `bench ${++n}`;
    const began = now();
    const handle = start(title);
    const showing = await windows.waitForShown(title);
    const ms = showing.shownAt - began;
    await user.xdo.sync(showing.id);
    await close(handle, showing.id);
    await windows.waitForGone(showing);
    return ms;
  };
  const child = (command, args) => (title) => {
    const proc = spawn(command, [...args(title)], { env: session.env,
      stdio: 'ignore' });
    return new Promise((resolve) => proc.once('exit', resolve));
  };
  const kinds = {
    portal: [(title) => tessaly.pickFile([], undefined, title),
      async (promise, id) => { await user.cancel(id); await promise; }],
    zenity: [child('zenity', (t) => ['--file-selection', `--title=${t}`]),
      async (exited, id) => { await user.cancel(id); await exited; }],
    gtk: [child(chooser, (t) => [t]),
      async (exited, id) => { await user.cancel(id); await exited; }],
  };
  const times = { portal: [], zenity: [], gtk: [] };
  try {
    // One of each first, not counted: the portal starts on its first call.
    for (const [start, close] of Object.values(kinds)) {
      await timeWindow(start, close);
    }
    // The order turns by one each run, so that a machine growing slower or
    // faster during the run does not favour one kind.
    const names = Object.keys(kinds);
    for (let run = 0; run < RUNS; run++) {
      const turn = run % names.length;
      for (const name of [...names.slice(turn), ...names.slice(0, turn)]) {
        const [start, close] = kinds[name];
        times[name].push(await timeWindow(start, close));
      }
    }
    // Event-loop delay with no dialog open and with one, in turn; which of
    // the two comes first alternates, for the same reason.
    const lag = { open: [], none: [] };
    for (let phase = 0; phase < LAG_PHASES; phase++) {
      for (const which of phase % 2 === 0 ? ['none', 'open']
        : ['open', 'none']) {
        let promise = null;
        let showing = null;
        if (which === 'open') {
          const title = `lag ${++n}`;
          promise = tessaly.pickFile([], undefined, title);
          showing = await windows.waitForShown(title);
          await user.xdo.sync(showing.id);
        }
        lag[which].push(await measureLag());
        if (promise) {
          await user.cancel(showing.id);
          await promise;
          await windows.waitForGone(showing);
        }
      }
    }
    const p = median(times.portal);
    const z = median(times.zenity);
    const g = median(times.gtk);
    const windowFigures = { 'portal ms': p.toFixed(0),
      'zenity ms': z.toFixed(0), 'own GTK ms': g.toFixed(0),
      'portal runs': ms(times.portal), 'zenity runs': ms(times.zenity),
      'own GTK runs': ms(times.gtk) };
    report(`call to visible window, portal vs zenity ` +
      `(Linux, median of ${RUNS})`, windowFigures, p / z,
    target('<= 1.0', (r) => r <= 1.0));
    report(`call to visible window, portal vs own GTK ` +
      `program (Linux, median of ${RUNS})`, { 'portal ms': p.toFixed(0),
      'own GTK ms': g.toFixed(0) }, p / g, target('<= 1.5', (r) => r <= 1.5));
    const of = (which, key) => median(lag[which].map((r) => r[key]));
    const open = { p50: of('open', 'p50'), p99: of('open', 'p99') };
    const none = { p50: of('none', 'p50'), p99: of('none', 'p99') };
    report('event-loop lag beyond the 1 ms interval, dialog ' +
      `open vs none (Linux, median of ${LAG_PHASES})`, {
      'open p50 ms': open.p50.toFixed(3), 'open p99 ms': open.p99.toFixed(3),
      'none p50 ms': none.p50.toFixed(3), 'none p99 ms': none.p99.toFixed(3),
      'open p99 runs': lag.open.map((r) => r.p99.toFixed(3)).join('/'),
      'none p99 runs': lag.none.map((r) => r.p99.toFixed(3)).join('/'),
    }, open.p99 / none.p99, target('<= 1.1 (p99)', (r) => r <= 1.1));
  } finally {
    windows.close();
    await session.end();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
