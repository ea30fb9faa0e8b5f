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
//   none open.
//   node bench/linux/run-all.js [runs]

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const { startSession, ROOT } = require('../../scripts/portal/portal-session');
const { GtkUser } = require('../../scripts/portal/gtk-user');
const { followWindows } = require('../../scripts/wine/window-events');
const { now } = require('../../scripts/wine/x11');

const RUNS = Number(process.argv[2] || 7);
const OUT = path.join(ROOT, 'build', 'bench-linux');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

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
    for (let run = 0; run < RUNS; run++) {
      for (const [name, [start, close]] of Object.entries(kinds)) {
        times[name].push(await timeWindow(start, close));
      }
    }
    // Event-loop delay with a dialog open and with none, 2 s each, twice.
    const lag = { open: [], none: [] };
    for (let round = 0; round < 2; round++) {
      for (const which of ['none', 'open']) {
        let promise = null;
        let id = null;
        if (which === 'open') {
          const title = `lag ${++n}`;
          promise = tessaly.pickFile([], undefined, title);
          id = await user.waitForDialog(title);
        }
        const histogram = monitorEventLoopDelay({ resolution: 10 });
        histogram.enable();
        await sleep(2000);
        histogram.disable();
        lag[which].push(histogram.percentile(99) / 1e6);
        if (promise) {
          await user.cancel(id);
          await promise;
        }
      }
    }
    const p = median(times.portal);
    const z = median(times.zenity);
    const g = median(times.gtk);
    const open = median(lag.open);
    const none = median(lag.none);
    console.log(`call to visible window, median of ${RUNS} alternating runs:`);
    console.log(`  portal ${p.toFixed(0)} ms, zenity ${z.toFixed(0)} ms, ` +
      `own GTK program ${g.toFixed(0)} ms`);
    console.log(`  portal / zenity = ${(p / z).toFixed(2)} (target <= 1.0)`);
    console.log(`  portal / GTK    = ${(p / g).toFixed(2)} (target <= 1.5)`);
    console.log(`event-loop delay p99: open ${open.toFixed(2)} ms, none ` +
      `${none.toFixed(2)} ms, ratio ${(open / none).toFixed(2)} ` +
      '(target <= 1.1)');
  } finally {
    windows.close();
    await session.end();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
