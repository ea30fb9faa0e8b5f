'use strict';
// Call to visible dialog window, in this process, for the dialogs that
// start the same way every time: the module's portal dialog and its own
// GTK chooser (each forced with TESSALY_LINUX_DIALOG), `zenity
// --file-selection` started as a child process per dialog (as script
// packages do), and a minimal GTK program of ours (gtk_chooser.c). The
// window counts as visible when X reports it mapped, as the event arrives,
// on the clock the start was taken on.

const { spawn, execFileSync } = require('node:child_process');
const path = require('node:path');
const { now } = require('../../scripts/wine/x11');
const { median, report, target } = require('../lib');

const runsText = (values) => values.map((v) => v.toFixed(0)).join('/');

// Builds the minimal GTK program into `dir`; returns its path.
function buildMinimalGtk(dir) {
  const program = path.join(dir, 'gtk_chooser');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'],
    { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O2', path.join(__dirname, 'gtk_chooser.c'), '-o',
    program, ...flags]);
  return program;
}

// The module's dialog through one provider alone. The variable is read at
// each call, and no other call is open while it changes.
function moduleDialog(tessaly, provider) {
  return (title) => {
    process.env.TESSALY_LINUX_DIALOG = provider;
    return tessaly.pickFile([], undefined, title);
  };
}

function program(env, command, args) {
  return (title) => {
    const child = spawn(command, args(title), { env, stdio: 'ignore' });
    return new Promise((resolve) => child.once('exit', resolve));
  };
}

// Runs every kind `runs` times (one of each first, not counted: the portal
// starts on its first call), the order turning by one each run so that a
// machine growing slower or faster does not favour one kind; prints the
// the figures.
async function callToWindow(desktop, tessaly, { runs, workDir }) {
  const env = desktop.portal.env;
  const minimal = buildMinimalGtk(workDir);
  // [start(title), the program that shows its window, cancelled with the
  // button]
  const kinds = {
    portal: [moduleDialog(tessaly, 'portal'), 'xdg-desktop-portal-gtk', true],
    chooser: [moduleDialog(tessaly, 'gtk'), 'tessaly-gtk-chooser', false],
    zenity: [program(env, 'zenity', (t) => ['--file-selection',
      `--title=${t}`]), 'zenity', false],
    minimal: [program(env, minimal, (t) => [t]), 'gtk_chooser', false],
  };
  let n = 0;
  const timeWindow = async ([start, shownBy, button]) => {
    const title = `bench window ${++n}`;
    const began = now();
    const settled = start(title);
    const showing = await desktop.shown(title, shownBy);
    const ms = showing.shownAt - began;
    await desktop.cancel(showing, { button });
    await settled;
    return ms;
  };
  const names = Object.keys(kinds);
  const times = Object.fromEntries(names.map((name) => [name, []]));
  try {
    for (const name of names) await timeWindow(kinds[name]);
    for (let run = 0; run < runs; run++) {
      const turn = run % names.length;
      for (const name of [...names.slice(turn), ...names.slice(0, turn)]) {
        times[name].push(await timeWindow(kinds[name]));
      }
    }
  } finally {
    delete process.env.TESSALY_LINUX_DIALOG;
  }
  const m = Object.fromEntries(names.map((name) => [name,
    median(times[name])]));
  const of = (name, label) => ({ [`${label} ms`]: m[name].toFixed(0),
    [`${label} runs`]: runsText(times[name]) });
  report(`call to visible window, our GTK chooser vs zenity started ` +
    `directly (Linux, median of ${runs})`, { ...of('chooser', 'chooser'),
    ...of('zenity', 'zenity'), 'minimal GTK program ms':
      m.minimal.toFixed(0) }, m.chooser / m.zenity,
  target('<= 1.0', (r) => r <= 1.0));
  report(`call to visible window, portal vs zenity started directly ` +
    `(Linux, median of ${runs})`, { ...of('portal', 'portal'),
    'zenity ms': m.zenity.toFixed(0) }, m.portal / m.zenity,
  target('<= 1.0', (r) => r <= 1.0));
  report(`call to visible window, portal vs a minimal GTK program ` +
    `(Linux, median of ${runs})`, { 'portal ms': m.portal.toFixed(0),
    ...of('minimal', 'minimal GTK program') }, m.portal / m.minimal,
  target('<= 1.5', (r) => r <= 1.5));
}

module.exports = { callToWindow };
