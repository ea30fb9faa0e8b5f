'use strict';
// Message boxes on Linux: call to visible window for our GTK program's
// message box (showMessageBox forced to it with TESSALY_LINUX_DIALOG)
// against `zenity --question` started as a child process per box; and the
// event loop's delay (p99, beyond the 1 ms interval, as in lag.js) while
// one of our message boxes is open, against none. The kinds take turns,
// each coming first in as many rounds.
//   node bench/linux/message-time.js [runs]   (alone, on its own desktop)

const path = require('node:path');
const { spawn } = require('node:child_process');
const { now } = require('../../scripts/wine/x11');
const { median, report, target, ROOT } = require('../lib');
const { measureLag } = require('./lag');

const runsText = (values) => values.map((v) => v.toFixed(0)).join('/');

// Takes turns: each kind first in as many rounds.
async function inTurns(names, rounds, each) {
  for (let round = 0; round < rounds; round++) {
    const turn = round % names.length;
    for (const name of [...names.slice(turn), ...names.slice(0, turn)]) {
      await each(name);
    }
  }
}

async function messageToWindow(desktop, tessaly, { runs }) {
  const env = desktop.portal.env;
  const kinds = {
    message: [(title) => {
      process.env.TESSALY_LINUX_DIALOG = 'gtk';
      return tessaly.showMessageBox({ title, type: 'question',
        message: 'Save the changes?', buttons: ['Yes', 'No'] });
    }, 'tessaly-gtk-chooser'],
    zenity: [(title) => {
      const child = spawn('zenity', ['--question', `--title=${title}`,
        '--text=Save the changes?'], { env, stdio: 'ignore' });
      return new Promise((resolve) => child.once('exit', resolve));
    }, 'zenity'],
  };
  let n = 0;
  const times = { message: [], zenity: [] };
  const timeWindow = async (name) => {
    const [start, shownBy] = kinds[name];
    const title = `bench message ${++n}`;
    const began = now();
    const settled = start(title);
    const showing = await desktop.shown(title, shownBy);
    const ms = showing.shownAt - began;
    await desktop.cancel(showing);
    await settled;
    return ms;
  };
  const names = Object.keys(kinds);
  try {
    // One of each first, not counted.
    for (const name of names) await timeWindow(name);
    await inTurns(names, runs, async (name) => {
      times[name].push(await timeWindow(name));
    });
  } finally {
    delete process.env.TESSALY_LINUX_DIALOG;
  }
  const m = { message: median(times.message), zenity: median(times.zenity) };
  report(`call to visible window, our GTK program's message box vs ` +
    `zenity --question started directly (Linux, median of ${runs})`, {
    'message box ms': m.message.toFixed(0),
    'message box runs': runsText(times.message),
    'zenity ms': m.zenity.toFixed(0), 'zenity runs': runsText(times.zenity),
  }, m.message / m.zenity, target('<= 1.0', (r) => r <= 1.0));
}

async function messageLag(desktop, tessaly, { rounds }) {
  const lag = { none: [], open: [] };
  let n = 0;
  try {
    await inTurns(['none', 'open'], rounds, async (name) => {
      if (name === 'none') {
        lag.none.push(await measureLag());
        return;
      }
      const title = `bench message lag ${++n}`;
      process.env.TESSALY_LINUX_DIALOG = 'gtk';
      const promise = tessaly.showMessageBox({ title, message: 'Open' });
      const showing = await desktop.shown(title, 'tessaly-gtk-chooser');
      await desktop.user.xdo.sync(showing.id);
      lag.open.push(await measureLag());
      await desktop.cancel(showing);
      await promise;
    });
  } finally {
    delete process.env.TESSALY_LINUX_DIALOG;
  }
  const of = (name, key) => median(lag[name].map((r) => r[key]));
  const open = { p50: of('open', 'p50'), p99: of('open', 'p99') };
  const none = { p50: of('none', 'p50'), p99: of('none', 'p99') };
  report(`event-loop delay beyond the 1 ms interval, a message box of our ` +
    `GTK program open vs none (Linux, median of ${rounds})`, {
    'open p50 ms': open.p50.toFixed(3), 'open p99 ms': open.p99.toFixed(3),
    'none p50 ms': none.p50.toFixed(3), 'none p99 ms': none.p99.toFixed(3),
    'open p99 runs': lag.open.map((r) => r.p99.toFixed(3)).join('/'),
    'none p99 runs': lag.none.map((r) => r.p99.toFixed(3)).join('/'),
  }, open.p99 / none.p99, target('<= 1.1 (p99)', (r) => r <= 1.1));
}

module.exports = { messageToWindow, messageLag };

if (require.main === module) {
  const { startDesktop } = require('./desktop');
  const runs = Number(process.argv[2] || 9);
  (async () => {
    const desktop = await startDesktop();
    try {
      for (const [key, value] of Object.entries(desktop.portal.env)) {
        process.env[key] = value;
      }
      const tessaly = require(path.join(ROOT, 'build', 'linux',
        'tessaly.node'));
      await messageToWindow(desktop, tessaly, { runs });
      await messageLag(desktop, tessaly, { rounds: runs });
    } finally {
      await desktop.end();
    }
  })().catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
}
