'use strict';
// A desktop of its own for each test of this suite: a private session (its
// bus with the services it names, told to the module or not; a virtual
// display or none), recording stand-ins of zenity and kdialog first on
// PATH (a call that reaches either is seen, and shows no window), and a
// host node process (fixtures/host.js) in which the module chooses among
// its providers as in an application's process: what it finds unable stays
// so for the host's life, so every desktop has a host of its own.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { startSession } = require('../../../scripts/portal/portal-session');
const { BusMonitor } = require('../../../scripts/portal/bus-monitor');
const { FakePortal } = require('../../../scripts/portal/fake-portal');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { followWindows } = require('../../../scripts/wine/window-events');
const { guarded } = require('../../../scripts/guard');
const { StandIn, PRELOAD } = require('../cli/cli-helpers');
const { XReader } = require('../gtk/gtk-helpers');
const { MODULE_PATH } = require('../helpers');

const HOST = path.join(__dirname, 'fixtures', 'host.js');

// The host process: `call()` sends it a call and resolves with its outcome,
// { value } or { error }.
class Host {
  constructor(child) {
    this._child = child;
    this._calls = 0;
    this._waiting = new Map();  // id -> resolver
    this.exited = new Promise((resolve) => child.once('exit',
      (code, signal) => resolve({ code, signal })));
    this.ready = new Promise((resolve, reject) => {
      this.exited.then((end) => reject(new Error(
        `the host ended (${end.code ?? end.signal}) before it was ready`)));
      readline.createInterface({ input: child.stdout }).on('line', (line) => {
        const report = JSON.parse(line);
        if ('ready' in report) {
          resolve();
        } else {
          this._waiting.get(report.id)(report);
          this._waiting.delete(report.id);
        }
      });
    });
  }

  // `env`: entries of the host's environment for this call and the ones
  // after it (null removes one).
  call(fn, args = [], env = {}) {
    const id = ++this._calls;
    const outcome = new Promise((resolve) => this._waiting.set(id, resolve));
    this._child.stdin.write(`${JSON.stringify({ id, fn,
      args: args.map((arg) => (arg === undefined ? null : arg)), env })}\n`);
    return outcome.then(({ id: _, ...settled }) => settled);
  }

  // Ends the host by the end of its input, once its calls have settled.
  finish() {
    this._child.stdin.end();
    return guarded('the host to exit', this.exited);
  }

  kill() {
    if (this._child.exitCode === null && this._child.signalCode === null) {
      this._child.kill('SIGKILL');
    }
  }
}

// The host's command: node, or node under memcheck when the valgrind level
// says so (its errors fail the host's exit code, which finish() reports).
function hostCommand(modulePath) {
  const memcheck = process.env.TESSALY_DESKTOP_HOST_VALGRIND;
  const command = [process.execPath, HOST, modulePath];
  return memcheck ? [...memcheck.split(' '), ...command] : command;
}

// Starts a desktop.
//   services:   the bus's services, as startSession takes them
//   bus:        false to keep the bus from the module (no session bus)
//   display:    false for no display at all
//   fakePortal: true for our stand-in portal on the bus
//   module:     the module the host loads (MODULE_PATH by default)
//   env:        more of the host's environment
async function startDesktop(name, { services = 'none', bus = true,
  display = true, fakePortal = false, module = MODULE_PATH, env = {} } = {}) {
  const desktop = { standIn: new StandIn(['zenity', 'kdialog']) };
  const ends = [() => desktop.standIn.end()];
  desktop.end = async () => {
    for (const end of ends.reverse()) await end();
  };
  try {
    const session = await startSession({ name, services, display });
    desktop.session = session;
    ends.push(() => session.end());
    desktop.monitor = await BusMonitor.start(session);
    ends.push(() => desktop.monitor.end());
    if (fakePortal) {
      desktop.portal = await FakePortal.start(session);
      ends.push(() => desktop.portal.end());
    }
    if (display) {
      desktop.windows = await followWindows(session);
      ends.push(() => desktop.windows.close());
      desktop.x = await XReader.open(session);
      ends.push(() => desktop.x.close());
      desktop.user = new GtkUser({ ...session, env: session.serviceEnv },
        { windowClass: 'tessaly-gtk-chooser' });
      ends.push(() => desktop.user.close());
    }
    const hostEnv = { ...session.env, ...desktop.standIn.env(session.env),
      ...env };
    for (const key of ['TESSALY_LINUX_DIALOG', 'TESSALY_GTK_CHOOSER_REPORT',
      'WAYLAND_DISPLAY']) {
      if (!(key in env)) delete hostEnv[key];
    }
    if (!bus) delete hostEnv.DBUS_SESSION_BUS_ADDRESS;
    if (PRELOAD !== undefined) hostEnv.LD_PRELOAD = PRELOAD;
    const [command, ...args] = hostCommand(module);
    const child = spawn(command, args, { env: hostEnv,
      stdio: ['pipe', 'pipe', 'inherit'] });
    desktop.host = new Host(child);
    ends.push(() => desktop.host.kill());
    await guarded('the host to start', desktop.host.ready);
  } catch (error) {
    await desktop.end();
    throw error;
  }
  return desktop;
}

// The name of the program that shows a window, as its _NET_WM_PID names
// it.
async function programOf(desktop, showing) {
  const pid = await desktop.x.pid(showing.id);
  return path.basename(fs.readlinkSync(`/proc/${pid}/exe`));
}

// Waits for the dialog titled `title`, checks that `program` shows it,
// answers it with `answer(id)` and waits until X reports it gone.
async function answerDialog(desktop, title, program, answer) {
  const showing = await desktop.windows.waitForShown(title);
  assert.equal(await programOf(desktop, showing), program,
    `the program that shows ${title}`);
  const id = String(showing.id);
  await desktop.user.xdo.sync(id);
  await answer(id);
  await desktop.windows.waitForGone(showing);
  return showing;
}

// Files and folders to choose, under the session's folder.
function makeFiles(desktop) {
  const root = path.join(desktop.session.dir, 'files é');
  const files = { root, file: path.join(root, 'chosen café.txt'),
    folder: path.join(root, 'a folder') };
  fs.mkdirSync(files.folder, { recursive: true });
  fs.writeFileSync(files.file, 'x\n');
  return files;
}

module.exports = { startDesktop, programOf, answerDialog, makeFiles };
