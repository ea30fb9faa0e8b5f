'use strict';
// One end-to-end session: a private Xvfb display, a private Wine prefix and
// one persistent wineserver, ended together — also when the run fails or
// the process is interrupted.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {
  isAlive, sleepSync, exitOf, endWithProcess,
} = require('../session-processes');
const { GUARD_MS, guarded } = require('../guard');

const ROOT = path.resolve(__dirname, '..', '..');
const BUILD = path.join(ROOT, 'build');
const PREFIX = path.join(BUILD, 'wine-prefix');
const NODE_EXE = path.join(BUILD, 'node-win', 'node.exe');
const E2E_DIR = path.join(BUILD, 'e2e');
const LOG_DIR = path.join(E2E_DIR, 'logs');
const LOCK_FILE = path.join(E2E_DIR, 'session.json');
// Written last when the prefix is made; bump PREFIX_SETUP when the settings
// below change so that existing prefixes are set up again.
const PREFIX_MARKER = path.join(PREFIX, '.tessaly-prefix.json');
const PREFIX_SETUP = 1;

// Every wait of a session follows an event (a process exits, a socket or a
// line appears) and is guarded against one that never comes. HANG_GUARD_MS
// is the guard of one step (a server's start-up, a window, a ping); making
// the prefix runs wineboot, which takes a minute or more on two cores.
const HANG_GUARD_MS = GUARD_MS;
const PREFIX_GUARD_MS = 15 * 60 * 1000;
// Processes asked to end get this long before they are killed outright.
const EXIT_GRACE_MS = 30 * 1000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A Linux path as Wine shows it: drive Z: is the Linux root.
function toWindowsPath(linuxPath) {
  return 'Z:' + path.resolve(linuxPath).replace(/\//g, '\\');
}

// Live processes started with this prefix (Wine passes WINEPREFIX on to
// every process it starts, node.exe and winedevice.exe included).
function processesOfPrefix() {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || !isAlive(entry)) continue;
    let environ;
    try {
      environ = fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
    } catch {
      continue;
    }
    if (environ.includes(`WINEPREFIX=${PREFIX}`)) {
      const args = commandLine(entry).join(' ').trim();
      found.push({ pid: Number(entry), args });
    }
  }
  return found;
}

function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  } catch {
    return [];
  }
}

// Runs a tool to completion; throws with its output when it fails.
function runChecked(cmd, args, env, timeoutMs = PREFIX_GUARD_MS) {
  const r = spawnSync(cmd, args, {
    env,
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
    timeout: timeoutMs,
  });
  if (r.error && r.error.code === 'ENOENT') {
    throw new Error(`${cmd} not found: run scripts/setup-system.sh`);
  }
  if (r.error || r.status !== 0) {
    throw new Error(
      `${cmd} ${args.join(' ')} failed (status ${r.status}, ` +
        `${r.error ? r.error.message : 'signal ' + r.signal}):\n` +
        `${r.stdout}${r.stderr}`,
    );
  }
  return r.stdout;
}

// Fails loudly, naming the fix, when a tool of the e2e level is missing.
function requireTools() {
  const dirs = (process.env.PATH || '').split(':').filter(Boolean);
  const found = (cmd) => dirs.some((dir) => {
    try {
      fs.accessSync(path.join(dir, cmd), fs.constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
  const missing = ['wine', 'wineserver', 'wineboot', 'Xvfb', 'xdotool',
    'xmodmap', 'import'].filter((cmd) => !found(cmd));
  if (missing.length > 0) {
    throw new Error(
      `missing ${missing.join(', ')}: run scripts/setup-system.sh`);
  }
}

function baseEnv() {
  const env = { ...process.env };
  delete env.WAYLAND_DISPLAY;
  return Object.assign(env, {
    WINEPREFIX: PREFIX,
    WINEARCH: 'win64',
    WINEDEBUG: '-all',
    // No Mono/Gecko installer windows while the prefix is made, and no
    // menu entries written into the user's home.
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
  });
}

// Makes the prefix once (or updates it after a Wine upgrade). Runs before the
// session's wineserver starts, with Wine's own short-lived servers.
function ensurePrefix(env, log) {
  const wineVersion = runChecked('wine', ['--version'], env).trim();
  let marker = null;
  try {
    marker = JSON.parse(fs.readFileSync(PREFIX_MARKER, 'utf8'));
  } catch {}
  if (marker && marker.wine === wineVersion && marker.setup === PREFIX_SETUP) {
    return;
  }

  if (!marker) {
    // No marker: a half-made prefix from an interrupted set-up; start over.
    log(`creating Wine prefix ${PREFIX}`);
    fs.rmSync(PREFIX, { recursive: true, force: true });
    fs.mkdirSync(BUILD, { recursive: true });
    runChecked('wineboot', ['-i'], env);
  } else if (marker.wine !== wineVersion) {
    log(`updating Wine prefix ${PREFIX} for ${wineVersion}`);
    runChecked('wineboot', ['-u'], env);
  }
  // node 20 refuses Windows 7, Wine's default version.
  runChecked('wine', ['winecfg', '/v', 'win10'], env);
  // Unmanaged windows close at once and get a Wine-drawn title bar.
  runChecked('wine', ['reg', 'add', 'HKCU\\Software\\Wine\\X11 Driver',
    '/v', 'Managed', '/t', 'REG_SZ', '/d', 'N', '/f'], env);
  // A crash ends the process instead of waiting on a crash window.
  runChecked('wine', ['reg', 'add', 'HKCU\\Software\\Wine\\WineDbg',
    '/v', 'ShowCrashDialog', '/t', 'REG_DWORD', '/d', '0', '/f'], env);
  const query = (key, name) =>
    runChecked('wine', ['reg', 'query', key, '/v', name], env);
  const version = runChecked('wine', ['winecfg', '/v'], env).trim();
  const managed = query('HKCU\\Software\\Wine\\X11 Driver', 'Managed');
  const crash = query('HKCU\\Software\\Wine\\WineDbg', 'ShowCrashDialog');
  // The short-lived server writes the registry to disk as it exits.
  runChecked('wineserver', ['-w'], env);
  if (version !== 'win10' || !/Managed\s+REG_SZ\s+N\s/.test(managed) ||
      !/ShowCrashDialog\s+REG_DWORD\s+0x0\s/.test(crash)) {
    throw new Error(`Wine prefix ${PREFIX} did not take its settings:\n` +
      `${version}\n${managed}${crash}`);
  }
  fs.writeFileSync(PREFIX_MARKER,
    JSON.stringify({ wine: wineVersion, setup: PREFIX_SETUP }) + '\n');
}

// A previous run that was killed outright (SIGKILL) leaves its Xvfb and
// wineserver behind; its lock file names them. A live owner is refused.
function takeLock(env, log) {
  let old = null;
  try {
    old = JSON.parse(fs.readFileSync(LOCK_FILE, 'utf8'));
  } catch {}
  if (old) {
    if (old.pid !== process.pid && isAlive(old.pid) &&
        commandLine(old.pid).some((a) => /node/.test(a))) {
      throw new Error(`another e2e session (pid ${old.pid}) uses ${PREFIX}`);
    }
    log(`cleaning up after e2e session ${old.pid}`);
    if (isAlive(old.xvfbPid) && /Xvfb$/.test(commandLine(old.xvfbPid)[0])) {
      stopSync(old.xvfbPid);
    }
  }
  // Leftover Windows processes and a leftover persistent server of our
  // private prefix; this prefix belongs to e2e sessions only.
  killPrefix(env);
  fs.mkdirSync(E2E_DIR, { recursive: true });
  fs.writeFileSync(LOCK_FILE, JSON.stringify({ pid: process.pid }) + '\n');
}

// Display numbers without an X server's lock file; Xvfb replaces a socket
// left behind by a server that was killed outright.
function freeDisplayNumbers() {
  const numbers = [];
  for (let n = 90; n < 200; n++) {
    if (!fs.existsSync(`/tmp/.X${n}-lock`)) numbers.push(n);
  }
  return numbers;
}

// Starts Xvfb on the first free display number; -displayfd tells us when
// it accepts connections. Another server may take a number between our
// check and the start, so a failed start moves on to the next number.
// Xvfb writes the number and its line end separately and dies when it
// cannot write, so the pipe stays open until the whole line is in.
async function startXvfb(screen) {
  for (const n of freeDisplayNumbers().slice(0, 10)) {
    const log = fs.openSync(path.join(LOG_DIR, 'xvfb.log'), 'w');
    // -noreset: by default Xvfb resets, and forgets keymap changes, each
    // time its last client disconnects, e.g. between two Wine processes.
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', screen,
      '-nolisten', 'tcp', '-noreset', '-displayfd', '3'],
      { stdio: ['ignore', log, log, 'pipe'] });
    fs.closeSync(log);
    const ready = await new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), HANG_GUARD_MS);
      let line = '';
      child.stdio[3].on('data', (data) => {
        line += data;
        if (!line.includes('\n')) return;
        clearTimeout(timer);
        resolve(true);
      });
      child.once('exit', () => {
        clearTimeout(timer);
        resolve(false);
      });
      child.once('error', () => {
        clearTimeout(timer);
        resolve(false);
      });
    });
    child.stdio[3].destroy();
    if (ready) return { child, display: `:${n}` };
    if (child.exitCode === null) child.kill('SIGKILL');
  }
  throw new Error('could not start Xvfb (see build/e2e/logs/xvfb.log)');
}

// Puts the pointer in the screen's bottom right corner, where no window of
// ours shows, and returns where: [x, y]. Xvfb starts it in the middle,
// where the dialogs show; a dialog that maps under it sets its cursor, and
// Wine 8 loads that cursor through Xcursor on an X connection its threads
// share. Two dialogs of one process showing at once were seen to hang
// there: one thread in that load (XFixes setting itself up), another in
// ShowWindow's XSync, and the threads that paint behind them.
function parkPointer(env, screen) {
  const [width, height] = screen.split('x').map(Number);
  const at = [width - 1, height - 1];
  spawnSync('xdotool', ['mousemove', ...at.map(String)],
    { env, stdio: 'ignore', timeout: HANG_GUARD_MS });
  return at;
}

// One persistent server per session: later Wine processes start in ~1 s
// instead of ~3 s. It is ready once its socket exists in its working
// directory, which is the server directory.
async function startWineserver(env) {
  const log = fs.openSync(path.join(LOG_DIR, 'wineserver.log'), 'w');
  const child = spawn('wineserver', ['-f', '-p'],
    { env, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  const deadline = Date.now() + HANG_GUARD_MS;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) break;
    if (fs.existsSync(`/proc/${child.pid}/cwd/socket`)) return child;
    await sleep(20);
  }
  const text = fs.readFileSync(path.join(LOG_DIR, 'wineserver.log'), 'utf8');
  if (child.exitCode === null) child.kill('SIGKILL');
  throw new Error(`wineserver did not start:\n${text}`);
}

class WineSession {
  constructor(display, env, xvfb, wineserver) {
    this.display = display;
    this.env = env;
    this.prefix = PREFIX;
    this.xvfbPid = xvfb ? xvfb.pid : null;  // none on a person's display
    this.wineserverPid = wineserver.pid;
    this._xvfb = xvfb;
    this._wineserver = wineserver;
    this._runs = 0;
    this._ended = false;
    this._unhook = endWithProcess(() => this.endSync());
  }

  // Starts a Windows program under Wine with stdout and stderr in files
  // (node.exe fails with EBADF on pipes). Returns at once; `done` settles
  // when the launcher exits, with the exit code and both files' text, and
  // rejects after timeoutMs (the process is then killed). `options.env` adds
  // to the session's environment.
  spawnWine(exe, args = [], options = {}) {
    if (this._ended) throw new Error('the e2e session has ended');
    const name =
      options.name || `${path.basename(exe, '.exe')}-${++this._runs}`;
    const stdoutFile = options.stdout || path.join(LOG_DIR, `${name}.out`);
    const stderrFile = options.stderr || path.join(LOG_DIR, `${name}.err`);
    const timeoutMs = options.timeoutMs ?? HANG_GUARD_MS;
    const out = fs.openSync(stdoutFile, 'w');
    const err = fs.openSync(stderrFile, 'w');
    const child = spawn('wine', [exe, ...args], {
      env: { ...this.env, ...options.env },
      cwd: options.cwd || ROOT,
      stdio: ['ignore', out, err],
    });
    fs.closeSync(out);
    fs.closeSync(err);
    const read = (file) => fs.readFileSync(file, 'utf8');
    const done = new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error(`${name} did not exit within ${timeoutMs} ms; ` +
          `stderr:\n${read(stderrFile)}`));
      }, timeoutMs);
      child.once('error', (e) => {
        clearTimeout(timer);
        reject(e);
      });
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        resolve({ code, signal, stdout: read(stdoutFile),
          stderr: read(stderrFile) });
      });
    });
    done.catch(() => {});  // A caller that never awaits gets no crash.
    return { pid: child.pid, done };
  }

  // `wine node.exe SCRIPT ARGS...` with the Windows node.exe.
  runNode(script, args = [], options = {}) {
    if (!fs.existsSync(NODE_EXE)) {
      throw new Error(`${NODE_EXE} is missing: run scripts/fetch-node-win.sh`);
    }
    return this.spawnWine(NODE_EXE, [toWindowsPath(script), ...args],
      { name: path.basename(script, '.js'), ...options });
  }

  // Ends the session: every Windows process of the prefix and the
  // wineserver first (they are X clients), then Xvfb. Safe to call twice.
  async end() {
    if (this._ended) return;
    const exited = exitOf([this._wineserver, this._xvfb].filter(Boolean));
    this.endSync();
    await exited;  // Reaped, so no zombies are left.
  }

  // The same for 'exit' and signal handlers, where nothing can be awaited.
  endSync() {
    if (this._ended) return;
    this._ended = true;
    this._unhook();
    killPrefix(this.env);
    stopSync(this._wineserver.pid);
    if (this._xvfb) stopSync(this._xvfb.pid);
    fs.rmSync(LOCK_FILE, { force: true });
  }
}

// `wineserver -k` ends the prefix's processes and its server, but returns
// before all of them are gone; whatever is left after EXIT_GRACE_MS is
// killed by PID.
function killPrefix(env) {
  if (!fs.existsSync(PREFIX)) return;
  spawnSync('wineserver', ['-k'], { env, stdio: 'ignore',
    timeout: HANG_GUARD_MS });
  const deadline = Date.now() + EXIT_GRACE_MS;
  while (processesOfPrefix().length > 0 && Date.now() < deadline) {
    sleepSync(50);
  }
  for (const { pid } of processesOfPrefix()) process.kill(pid, 'SIGKILL');
}

// SIGTERM (Xvfb then removes its lock file), SIGKILL after EXIT_GRACE_MS.
// An Xvfb killed outright leaves its lock file, which is then removed here
// if it still names that Xvfb.
function stopSync(pid) {
  if (!isAlive(pid)) return;
  process.kill(pid, 'SIGTERM');
  const deadline = Date.now() + EXIT_GRACE_MS;
  while (isAlive(pid) && Date.now() < deadline) sleepSync(20);
  if (!isAlive(pid)) return;
  process.kill(pid, 'SIGKILL');
  while (isAlive(pid)) sleepSync(20);
  removeLockOf(pid);
}

function removeLockOf(pid) {
  for (const entry of fs.readdirSync('/tmp')) {
    if (!/^\.X\d+-lock$/.test(entry)) continue;
    const lock = path.join('/tmp', entry);
    try {
      if (Number(fs.readFileSync(lock, 'utf8').trim()) === pid) {
        fs.rmSync(lock, { force: true });
      }
    } catch {}
  }
}

// Starts a session. options.display: an X display to use as it is (a
// person's own; nothing is started on it or stopped); otherwise a private
// Xvfb with options.screen (WxHxD) is started. options.log: where progress
// notes go (default: nowhere).
async function startSession(options = {}) {
  const log = options.log || (() => {});
  requireTools();
  const env = baseEnv();
  fs.mkdirSync(LOG_DIR, { recursive: true });
  takeLock(env, log);
  let xvfb = null;
  let wineserver = null;
  let pointerPark = null;  // on a person's display, the pointer is theirs
  try {
    if (options.display) {
      env.DISPLAY = options.display;
    } else {
      const screen = options.screen || '1280x1024x24';
      const started = await startXvfb(screen);
      xvfb = started.child;
      env.DISPLAY = started.display;
      pointerPark = parkPointer(env, screen);
    }
    fs.writeFileSync(LOCK_FILE,
      JSON.stringify({ pid: process.pid, xvfbPid: xvfb && xvfb.pid }) + '\n');
    ensurePrefix(env, log);
    wineserver = await startWineserver(env);
  } catch (e) {
    spawnSync('wineserver', ['-k'], { env, stdio: 'ignore',
      timeout: HANG_GUARD_MS });
    if (xvfb) stopSync(xvfb.pid);
    fs.rmSync(LOCK_FILE, { force: true });
    throw e;
  }
  log(`e2e session on display ${env.DISPLAY}`);
  const session = new WineSession(env.DISPLAY, env, xvfb, wineserver);
  session.pointerPark = pointerPark;
  return session;
}

module.exports = {
  HANG_GUARD_MS,
  guarded,
  startSession,
  toWindowsPath,
  isAlive,
  processesOfPrefix,
  ROOT,
  NODE_EXE,
  E2E_DIR,
};
