'use strict';
// The Linux benchmarks, on private buses sharing one Xvfb, with the real
// desktop portal where one is wanted, as ratios within one run, each line
// with its target (a missed one prints MISSED, and the run goes on):
// - call to visible window: our GTK chooser and the portal against zenity
//   started directly, the portal against a minimal GTK program
//   (window-time.js);
// - the chain: no portal on the bus, and a portal that never starts, each
//   call the first or a later one of its process, against our GTK chooser
//   forced; and the time to the rejection where nothing can show a dialog
//   (chain-time.js);
// - the event loop's delay while a portal dialog, or one of our GTK
//   chooser, is open, against none (lag.js);
// - our GTK program's message box to visible window against zenity
//   --question started directly, and the event loop's delay with one open
//   (message-time.js).
//   node bench/linux/run-all.js [runs]

const fs = require('node:fs');
const path = require('node:path');
const { ROOT } = require('../lib');
const { startDesktop } = require('./desktop');
const { callToWindow } = require('./window-time');
const { chainTimes } = require('./chain-time');
const { eventLoopLag } = require('./lag');
const { messageToWindow, messageLag } = require('./message-time');

// A multiple of three: each kind comes first, second and third in as many
// runs.
const RUNS = Number(process.argv[2] || 9);
const OUT = path.join(ROOT, 'build', 'bench-linux');
const MODULE = path.join(ROOT, 'build', 'linux', 'tessaly.node');
const SESSION_KEYS = ['DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR', 'DISPLAY',
  'WAYLAND_DISPLAY', 'XDG_SESSION_TYPE', 'XDG_CURRENT_DESKTOP', 'HOME',
  'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'GDK_BACKEND',
  'NO_AT_BRIDGE', 'GTK_A11Y'];

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const desktop = await startDesktop();
  try {
    // This process's own dialogs, and the programs they start, go to the
    // portal's session, with its home and settings.
    for (const key of SESSION_KEYS) {
      if (desktop.portal.env[key] === undefined) delete process.env[key];
      else process.env[key] = desktop.portal.env[key];
    }
    const tessaly = require(MODULE);
    await callToWindow(desktop, tessaly, { runs: RUNS, workDir: OUT });
    // A process gives one first call: three times the runs, so that the
    // median of the first calls is steadier than the few milliseconds the
    // chain costs.
    await chainTimes(desktop, { module: MODULE, runs: 3 * RUNS,
      rejectRuns: RUNS });
    await eventLoopLag(desktop, tessaly, { rounds: RUNS });
    await messageToWindow(desktop, tessaly, { runs: RUNS });
    await messageLag(desktop, tessaly, { rounds: RUNS });
  } finally {
    await desktop.end();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
