'use strict';
// Private desktop sessions for the Linux module's tests, demo and
// benchmarks: a session bus of our own (with the real desktop portal, with
// nothing on it, or for our stand-in portal), and for the real portal a
// private Xvfb display. Everything started is ended by PID, also when a
// test fails or the process is interrupted.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {
  isAlive, sleepSync, exitOf, endWithProcess,
} = require('../session-processes');
const { GUARD_MS } = require('../guard');

const ROOT = path.resolve(__dirname, '..', '..');
const SESSIONS_DIR = path.join(ROOT, 'build', 'portal-sessions');

// SIGTERM, then SIGKILL for what is left after 3 s.
function stopPids(pids) {
  const alive = pids.filter(isAlive);
  for (const pid of alive) {
    try { process.kill(pid, 'SIGTERM'); } catch {}
  }
  const deadline = Date.now() + 3000;
  while (alive.some(isAlive) && Date.now() < deadline) sleepSync(20);
  for (const pid of alive.filter(isAlive)) {
    try { process.kill(pid, 'SIGKILL'); } catch {}
  }
}

// Live processes whose environment holds `entry` exactly: the services the
// bus started for us (the portal, its GTK backend, the document portal and
// their helpers) all carry our bus address.
function processesWithEnv(entry) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    let environ;
    try {
      environ = fs.readFileSync(`/proc/${name}/environ`, 'utf8');
    } catch {
      continue;
    }
    if (environ.split('\0').includes(entry) && isAlive(name)) {
      found.push(Number(name));
    }
  }
  return found;
}

// Reads one line that a child writes on its fd 3, then closes the pipe;
// rejects when the child ends first.
function readLineFromFd3(child, what, timeoutMs = GUARD_MS) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => done(new Error(
      `${what} did not start within ${timeoutMs} ms`)), timeoutMs);
    const done = (error, line) => {
      clearTimeout(timer);
      child.stdio[3].destroy();
      child.removeListener('exit', onExit);
      if (error) reject(error);
      else resolve(line);
    };
    const onExit = (code, signal) =>
      done(new Error(`${what} ended (${code ?? signal}) before it was ready`));
    child.once('exit', onExit);
    child.once('error', (error) => done(error));
    child.stdio[3].on('data', (data) => {
      text += data;
      const end = text.indexOf('\n');
      if (end >= 0) done(null, text.slice(0, end).trim());
    });
  });
}

// The bus's configuration: the system's session services, or those of
// `serviceDir` alone, or none; and how long the bus waits for a service it
// started to take its name (its own default when not given).
function busConfig(dir, { systemServices, serviceDir, startTimeoutMs }) {
  const services = [
    systemServices ? '<standard_session_servicedirs/>' : '',
    serviceDir ? `<servicedir>${serviceDir}</servicedir>` : '',
    startTimeoutMs ? '<limit name="service_start_timeout">' +
      `${startTimeoutMs}</limit>` : '',
  ].filter(Boolean).join('\n  ');
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  ${services}
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

// A folder of D-Bus service files, one per { name: command line }.
function writeServiceFiles(dir, execs) {
  fs.mkdirSync(dir);
  for (const [name, exec] of Object.entries(execs)) {
    fs.writeFileSync(path.join(dir, `${name}.service`),
      `[D-BUS Service]\nName=${name}\nExec=${exec}\n`);
  }
}

// Starts Xvfb on the first free display number; -displayfd says when it
// accepts connections (and which number it took). It runs as it is, also
// when our tests run under a sanitizer's preloaded runtime.
async function startXvfb(logFile, screen = '1280x1024x24') {
  const env = { ...process.env };
  delete env.LD_PRELOAD;
  for (let n = 200; n < 260; n++) {
    if (fs.existsSync(`/tmp/.X${n}-lock`)) continue;
    const log = fs.openSync(logFile, 'w');
    // -noreset keeps the keymap changes of xdo's typing between clients.
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', screen,
      '-nolisten', 'tcp', '-noreset', '-displayfd', '3'],
    { env, stdio: ['ignore', log, log, 'pipe'] });
    fs.closeSync(log);
    try {
      const number = await readLineFromFd3(child, 'Xvfb');
      return { child, display: `:${number}` };
    } catch {
      if (child.exitCode === null) child.kill('SIGKILL');
    }
  }
  throw new Error(`could not start Xvfb (see ${logFile})`);
}

class PortalSession {
  constructor(dir, env, serviceEnv, children) {
    this.dir = dir;
    this.env = env;
    // The same without a sanitizer's runtime, for services we start.
    this.serviceEnv = serviceEnv;
    this.display = env.DISPLAY;
    this.address = env.DBUS_SESSION_BUS_ADDRESS;
    this.busPid = children[children.length - 1].pid;
    this._children = children;
    this._ended = false;
    this._unhook = endWithProcess(() => this.endSync());
  }

  // The processes of this session that we did not start ourselves: those
  // the bus started for us.
  busServices() {
    return processesWithEnv(`DBUS_SESSION_BUS_ADDRESS=${this.address}`)
      .filter((pid) => !this._children.some((child) => child.pid === pid));
  }

  // Ends every service the bus started, then the bus and Xvfb.
  async end() {
    if (this._ended) return;
    const exited = exitOf(this._children);
    this.endSync();
    await exited;  // Reaped, so no zombies are left.
  }

  endSync() {
    if (this._ended) return;
    this._ended = true;
    this._unhook();
    // The services first: the portal's windows go with their processes, so
    // the bus and Xvfb can then go together.
    stopPids(this.busServices());
    stopPids(this._children.map((child) => child.pid));
    // The document portal mounts itself in the runtime folder.
    spawnSync('fusermount3', ['-u', '-z', path.join(this.env.XDG_RUNTIME_DIR,
      'doc')], { stdio: 'ignore' });
  }
}

// Starts a session.
//   services: 'portal' (the system's services, so that the desktop portal
//             is started on the first call), 'none' (a bus on which
//             nothing is started: for our stand-in, or for no portal at
//             all), or { name: command line } (only these services)
//   display:  true to start a private Xvfb (the real portal needs one), or
//             a display to use as it is
//   startTimeoutMs: how long the bus waits for a started service to take
//             its name (by default the bus's own 25 s)
//   screen:   the private Xvfb's screen, WIDTHxHEIGHTxDEPTH (by default
//             1280x1024x24)
async function startSession({ services = 'none', display = false,
  name = 'session', startTimeoutMs, screen } = {}) {
  fs.mkdirSync(SESSIONS_DIR, { recursive: true });
  const dir = fs.mkdtempSync(path.join(SESSIONS_DIR, `${name}-`));
  const runtime = path.join(dir, 'runtime');
  const home = path.join(dir, 'home');
  fs.mkdirSync(runtime, { mode: 0o700 });
  fs.mkdirSync(home);
  const env = { ...process.env };
  for (const key of ['DBUS_SESSION_BUS_ADDRESS', 'WAYLAND_DISPLAY',
    'DISPLAY', 'XDG_SESSION_TYPE']) {
    delete env[key];
  }
  // The environment that the bus hands to the services it starts: it must
  // be complete before the bus starts.
  Object.assign(env, {
    XDG_CURRENT_DESKTOP: 'GNOME',
    XDG_RUNTIME_DIR: runtime,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
  });
  const children = [];
  let serviceEnv;
  try {
    if (display === true) {
      const xvfb = await startXvfb(path.join(dir, 'xvfb.log'), screen);
      children.push(xvfb.child);
      env.DISPLAY = xvfb.display;
    } else if (display) {
      env.DISPLAY = display;
    }
    // The services run as they are, also when our tests run under a
    // sanitizer's preloaded runtime.
    serviceEnv = { ...env };
    delete serviceEnv.LD_PRELOAD;
    let serviceDir;
    if (typeof services === 'object') {
      serviceDir = path.join(dir, 'services');
      writeServiceFiles(serviceDir, services);
    }
    const config = path.join(dir, 'bus.conf');
    fs.writeFileSync(config, busConfig(dir, { serviceDir, startTimeoutMs,
      systemServices: services === 'portal' }));
    const log = fs.openSync(path.join(dir, 'bus.log'), 'w');
    const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork',
      '--print-address=3'], { env: serviceEnv,
      stdio: ['ignore', log, log, 'pipe'] });
    fs.closeSync(log);
    children.push(bus);
    env.DBUS_SESSION_BUS_ADDRESS = await readLineFromFd3(bus, 'dbus-daemon');
    serviceEnv.DBUS_SESSION_BUS_ADDRESS = env.DBUS_SESSION_BUS_ADDRESS;
  } catch (error) {
    stopPids(children.map((child) => child.pid));
    throw error;
  }
  return new PortalSession(dir, env, serviceEnv, children);
}

// This process's environment with no session in it (no bus, no display), as
// on a server: a dialog's call fails at once there.
function envWithoutSession() {
  const env = { ...process.env };
  for (const key of ['DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR', 'DISPLAY',
    'WAYLAND_DISPLAY']) {
    delete env[key];
  }
  return env;
}

module.exports = { startSession, envWithoutSession, ROOT };
