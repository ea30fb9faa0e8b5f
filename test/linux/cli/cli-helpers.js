'use strict';
// Shared by the tests of the zenity and kdialog providers: a recording
// stand-in for either tool on PATH, the processes of a tool left behind,
// and runs of the module in a process of its own (a provider found unable,
// and zenity's version, are kept for the life of a process).

const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { ROOT, MODULE_PATH } = require('../helpers');
const { guarded, GUARD_MS } = require('../../../scripts/guard');
const { GtkUser } = require('../../../scripts/portal/gtk-user');

// Under the sanitizers node is started with their runtimes preloaded; the
// tools the module starts must run without them (a leak report at their
// exit would change their exit codes). Kept for the node processes that
// the tests start.
const PRELOAD = process.env.LD_PRELOAD;
delete process.env.LD_PRELOAD;

const STAND_IN_ROOT = path.join(ROOT, 'build', 'cli-stand-in');
const FIXTURE = path.join(__dirname, 'fixtures', 'calls.js');
// The library that sets SIGCHLD as a host may (test/linux/sigchld-host).
const SIGCHLD_HOST = path.join(ROOT, process.env.TESSALY_LINUX_PROGRAMS ||
  'build/linux/programs', 'libsigchld-host.so');

// The stand-in: records its arguments (NUL-separated) and environment,
// then answers as the plan says: `answer CODE` writes the answer file and
// exits with CODE, `signal` kills itself, `hang` waits (as sleep, under the
// same pid) until it is killed, `helper CODE` leaves a helper running that
// holds its output (its pid in the helper file) and answers as `answer`. zenity's --version is answered from the
// version file. The record is renamed into place last, so a record that is
// there is whole.
const STAND_IN = `#!/bin/sh
dir="$TESSALY_STAND_IN_DIR"
record="$dir/calls/$$"
for arg in "$@"; do printf '%s\\0' "$arg"; done > "$record.tmp"
cat /proc/$$/environ > "$record.env"
mv "$record.tmp" "$record.argv"
if [ "$1" = --version ]; then cat "$dir/version"; exit 0; fi
read -r action code < "$dir/plan"
case "$action" in
  answer) cat "$dir/answer"; exit "$code" ;;
  signal) kill -9 $$ ;;
  hang) exec sleep 600 ;;
  helper) sleep 600 & echo $! > "$dir/helper"; cat "$dir/answer"; exit "$code" ;;
esac
exit 99
`;

class StandIn {
  constructor(tools) {
    fs.mkdirSync(STAND_IN_ROOT, { recursive: true });
    this.dir = fs.mkdtempSync(path.join(STAND_IN_ROOT, 'run-'));
    this.bin = path.join(this.dir, 'bin');
    this.calls = path.join(this.dir, 'calls');
    fs.mkdirSync(this.bin);
    fs.mkdirSync(this.calls);
    for (const tool of tools) {
      fs.writeFileSync(path.join(this.bin, tool), STAND_IN, { mode: 0o755 });
    }
    this.version('3.44.0\n');
    this.plan('answer', 0, '');
    this._seen = new Set();
  }

  // The environment entries that put the stand-in first on PATH.
  env(base = process.env) {
    return { PATH: `${this.bin}:${base.PATH}`,
      TESSALY_STAND_IN_DIR: this.dir };
  }

  plan(action, code = 0, answer = '') {
    fs.writeFileSync(path.join(this.dir, 'answer'), answer);
    fs.writeFileSync(path.join(this.dir, 'plan'), `${action} ${code}\n`);
  }

  version(text) {
    fs.writeFileSync(path.join(this.dir, 'version'), text);
  }

  // Every run so far, in no particular order: { pid, argv, env }.
  records() {
    return fs.readdirSync(this.calls).filter((f) => f.endsWith('.argv'))
      .map((f) => this._read(Number(f.slice(0, -5))));
  }

  _read(pid) {
    const argv = fs.readFileSync(path.join(this.calls, `${pid}.argv`),
      'utf8').split('\0').slice(0, -1);
    const env = Object.fromEntries(fs.readFileSync(path.join(this.calls,
      `${pid}.env`), 'utf8').split('\0').filter(Boolean)
      .map((e) => [e.slice(0, e.indexOf('=')), e.slice(e.indexOf('=') + 1)]));
    return { pid, argv, env };
  }

  // The next run not taken yet, once its record is there (inotify tells).
  // An abort of `signal` ends the wait with its reason.
  next(what = 'the stand-in to run', { signal } = {}) {
    return guarded(what, new Promise((resolve, reject) => {
      const watcher = fs.watch(this.calls);
      const finish = (error, record) => {
        watcher.close();
        signal?.removeEventListener('abort', onAbort);
        if (error) reject(error);
        else resolve(record);
      };
      const onAbort = () => finish(signal.reason);
      const look = () => {
        const fresh = this.records().filter((r) => !this._seen.has(r.pid))
          .sort((a, b) => a.pid - b.pid)[0];
        if (!fresh) return;
        this._seen.add(fresh.pid);
        finish(null, fresh);
      };
      watcher.on('change', look);
      watcher.on('error', (error) => finish(error));
      if (signal?.aborted) return onAbort();
      signal?.addEventListener('abort', onAbort);
      look();
    }));
  }

  // The runs not taken yet (in no particular order), now taken.
  takeNew() {
    const fresh = this.records().filter((r) => !this._seen.has(r.pid));
    for (const record of fresh) this._seen.add(record.pid);
    return fresh;
  }

  // Marks every run so far as taken.
  skipAll() {
    for (const record of this.records()) this._seen.add(record.pid);
  }

  end() {
    // A hung stand-in of a failed test must not outlive the run.
    for (const { pid } of this.records()) {
      try { process.kill(pid, 'SIGKILL'); } catch {}
    }
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves once `test()` holds, looked at every 20 ms: for a process's
// end, which no event of ours reports. The guard only catches a hang.
async function until(what, test, timeoutMs = GUARD_MS) {
  const deadline = Date.now() + timeoutMs;
  while (!test()) {
    if (Date.now() > deadline) throw new Error(`timed out: ${what}`);
    await sleep(20);
  }
}

// Gone and reaped: not even a zombie is left in the process table.
const reaped = (pid) => !fs.existsSync(`/proc/${pid}`);

// The zenity processes still there that belong to a display: live ones
// (by their environment) and unreaped ones among this process's children.
function zenityProcesses(display) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;
    }
    const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    if (comm !== 'zenity') continue;
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (state === 'Z') {
      if (Number(ppid) === process.pid) found.push(Number(name));
      continue;
    }
    try {
      const environ = fs.readFileSync(`/proc/${name}/environ`, 'utf8');
      if (environ.split('\0').includes(`DISPLAY=${display}`)) {
        found.push(Number(name));
      }
    } catch {}
  }
  return found;
}

// Runs the fixture in a node process of its own with `env` laid over this
// one's: the calls in order (see fixtures/calls.js), of the module under
// test or `module`, after `host` is loaded; resolves with their outcomes.
// With `deleteCurrentFolder`, the process starts in a folder of its own and
// deletes it before the first call.
function runCalls(calls, env,
  { module = MODULE_PATH, host, deleteCurrentFolder = false } = {}) {
  const childEnv = { ...process.env, ...env };
  if (PRELOAD !== undefined) childEnv.LD_PRELOAD = PRELOAD;
  const cwd = deleteCurrentFolder ? fs.mkdtempSync(path.join(STAND_IN_ROOT,
    'gone-')) : undefined;
  return guarded('the fixture to end', new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [FIXTURE,
      JSON.stringify({ module, calls, host, deleteCurrentFolder })],
      { env: childEnv, cwd, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (data) => { out += data; });
    child.once('error', reject);
    // 'close', not 'exit': the child's output may still be on its way when
    // it has exited.
    child.once('close', (code, signal) => {
      if (code !== 0) {
        reject(new Error(`fixture ended with ${code ?? signal}: ${out}`));
      } else {
        resolve(out.trim().split('\n').map((line) => JSON.parse(line)));
      }
    });
  }));
}

// Sets process.env entries for the length of `body`, then restores them.
async function withEnv(entries, body) {
  const saved = {};
  for (const [key, value] of Object.entries(entries)) {
    saved[key] = process.env[key];
    if (value === undefined) delete process.env[key];
    else process.env[key] = value;
  }
  try {
    return await body();
  } finally {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
}

// The session's desktop as this process's dialogs see it, with zenity the
// one provider: its display, its bus (with nothing on it: no portal), and a
// home and runtime folder of its own, so that GTK keeps its settings and
// recent files there. Returns what puts the environment back.
const DESKTOP_KEYS = ['DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
  'HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'GDK_BACKEND',
  'NO_AT_BRIDGE', 'GTK_A11Y', 'XDG_CURRENT_DESKTOP', 'WAYLAND_DISPLAY'];
function useZenityDesktop(session) {
  const saved = {};
  for (const key of [...DESKTOP_KEYS, 'TESSALY_LINUX_DIALOG']) {
    saved[key] = process.env[key];
  }
  for (const key of DESKTOP_KEYS) {
    if (session.env[key] === undefined) delete process.env[key];
    else process.env[key] = session.env[key];
  }
  process.env.TESSALY_LINUX_DIALOG = 'zenity';
  return () => {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  };
}

// A user in front of zenity's GTK file chooser: as in front of the portal's,
// but the question before replacing a file is a window of zenity's.
class ZenityUser extends GtkUser {
  async waitForQuestion(dialogId, { timeoutMs = GUARD_MS } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      let out = '';
      try {
        out = await this.xdo.xdotool('search', '--onlyvisible', '--class',
          'zenity');
      } catch {}  // Nothing found yet.
      const other = out.split('\n').filter((id) => id && id !== dialogId);
      if (other.length > 0) {
        await this.xdo.sync(other[0]);
        return other[0];
      }
      if (Date.now() > deadline) {
        throw new Error(`no question shown within ${timeoutMs} ms`);
      }
      await sleep(100);
    }
  }

  // Selects every entry of the folder shown and accepts.
  async chooseAll(id) {
    await this._keys(id, 'ctrl+a');
    await this._acceptUntilGone(id);
  }
}

module.exports = {
  StandIn, until, reaped, zenityProcesses, runCalls, withEnv, MODULE_PATH,
  PRELOAD, useZenityDesktop, ZenityUser, SIGCHLD_HOST,
};
