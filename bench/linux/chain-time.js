'use strict';
// What the chain of providers costs, each run in a node process of its own
// (calls-child.js), since a provider found unable is passed over for the
// rest of a process: the first call of a process is the one that finds out,
// the later ones go straight to the provider that can show the dialog.
//   - call to visible window with no portal on the bus (the chain decides),
//     against our GTK chooser forced (TESSALY_LINUX_DIALOG=gtk);
//   - the same with a portal that never starts (a bus of its own per run,
//     whose portal service is /bin/sleep 600): the first call waits for
//     the portal's bound (kAnswerBoundMs, read from the portal's source);
//     the later calls against the GTK chooser forced;
//   - the time to the rejection when nothing can show a dialog: no bus and
//     no display, no portal on the bus and no display (what the first call
//     spends on the portal there), and a portal that never starts with no
//     display.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { guarded } = require('../../scripts/guard');
const { envWithoutSession } = require('../../scripts/portal/portal-session');
const { fromMonotonic } = require('./desktop');
const { ROOT, median, report, reportFigures, target } = require('../lib');

const CHILD = path.join(__dirname, 'calls-child.js');
const PORTAL_SOURCE = path.join(ROOT, 'pkr-ext', 'src', 'portal',
  'pkr_portal_request.cpp');
// Calls per process: the first, and a later one.
const CALLS = 2;
// What the bound may be exceeded by: the chooser's own start is in it.
const BOUND_EXCESS_MS = 1000;
const NO_DIALOG = 'No file dialog could be shown: ';

const runsText = (values, digits = 0) =>
  values.map((v) => v.toFixed(digits)).join('/');

// The portal's bound for running and taking the call, as the code has it.
function answerBoundMs() {
  const found = /constexpr long long kAnswerBoundMs = (\d+);/
    .exec(fs.readFileSync(PORTAL_SOURCE, 'utf8'));
  if (!found) throw new Error(`no kAnswerBoundMs in ${PORTAL_SOURCE}`);
  return Number(found[1]);
}

// Where GTK keeps its settings and recent files: one home for every run,
// so that no run pays for a home of its own.
const HOME_KEYS = ['HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME',
  'XDG_CACHE_HOME'];

// The environment of a run: `env` with the `home` of every run, without the
// provider order (or with `order`), and without the keys named in
// `without`.
function runEnv(env, home, { order, without = [] } = {}) {
  const result = { ...env };
  for (const key of HOME_KEYS) result[key] = home[key];
  delete result.TESSALY_LINUX_DIALOG;
  if (order) result.TESSALY_LINUX_DIALOG = order;
  for (const key of without) delete result[key];
  return result;
}

// A calls-child.js process: call(title) resolves with its `began` line;
// `settled` then resolves with the other.
class CallsProcess {
  constructor(module, env) {
    this._child = spawn(process.execPath, [CHILD, module],
      { env, stdio: ['pipe', 'pipe', 'inherit'] });
    this._waiting = [];
    this._exited = new Promise((resolve) => this._child.once('exit',
      (code, signal) => {
        for (const { reject } of this._waiting.splice(0)) {
          reject(new Error(`the calls process ended (${code ?? signal})`));
        }
        resolve();
      }));
    readline.createInterface({ input: this._child.stdout }).on('line',
      (line) => this._waiting.shift()?.resolve(JSON.parse(line)));
  }

  _line(what) {
    return guarded(what, new Promise((resolve, reject) =>
      this._waiting.push({ resolve, reject })));
  }

  async call(title) {
    const began = this._line(`${title} to begin`);
    this.settled = this._line(`${title} to settle`);
    this.settled.catch(() => {});  // Awaited by the caller.
    this._child.stdin.write(`${title}\n`);
    return (await began).began;
  }

  async end() {
    this._child.stdin.end();
    await guarded('the calls process to end', this._exited);
  }

  kill() {
    if (this._child.exitCode === null) this._child.kill('SIGKILL');
  }
}

let n = 0;

// One process's calls, each answered by cancelling its GTK chooser dialog:
// the times from each call to its visible window.
async function windowRun(desktop, module, env) {
  const calls = new CallsProcess(module, env);
  try {
    const times = [];
    for (let i = 0; i < CALLS; i++) {
      const title = `bench chain ${++n}`;
      const began = await calls.call(title);
      // A call that settles before a window shows ends the wait.
      const ended = new AbortController();
      calls.settled.then((outcome) => ended.abort(new Error(`${title} ` +
        `settled without a window: ${JSON.stringify(outcome)}`)), () => {});
      const showing = await desktop.shown(title, 'tessaly-gtk-chooser',
        { signal: ended.signal });
      times.push(showing.shownAt - fromMonotonic(began));
      await desktop.cancel(showing);
      const outcome = await calls.settled;
      if (outcome.value !== null) {
        throw new Error(`${title}: ${JSON.stringify(outcome)}, not a cancel`);
      }
    }
    await calls.end();
    return times;
  } finally {
    calls.kill();
  }
}

// One process's calls where none can show a dialog: the times from each
// call to its rejection, and the first one's message.
async function rejectRun(module, env) {
  const calls = new CallsProcess(module, env);
  try {
    const times = [];
    let message;
    for (let i = 0; i < CALLS; i++) {
      const began = await calls.call(`bench reject ${++n}`);
      const { settled, error } = await calls.settled;
      if (!error?.startsWith(NO_DIALOG)) {
        throw new Error(`a call settled with ${error ?? 'a value'}, not the ` +
          'chain\'s rejection');
      }
      message ??= error;
      times.push(settled - began);
    }
    await calls.end();
    return { times, message };
  } finally {
    calls.kill();
  }
}

// A run on a bus whose portal never starts, a bus of its own: the bus then
// is still waiting for that portal through the whole run.
async function onNeverStarting(desktop, run) {
  const session = await desktop.neverStarting();
  try {
    return await run(session);
  } finally {
    await desktop.endSession(session);
  }
}

// `runs` processes of each kind with windows, `rejectRuns` of each without.
async function chainTimes(desktop, { module, runs, rejectRuns }) {
  const bound = answerBoundMs();
  const noPortal = desktop.noPortal.env;
  // [kind, run once]
  const kinds = {
    chooser: () => windowRun(desktop, module,
      runEnv(noPortal, noPortal, { order: 'gtk' })),
    chain: () => windowRun(desktop, module, runEnv(noPortal, noPortal)),
    neverStarts: () => onNeverStarting(desktop, (session) =>
      windowRun(desktop, module, runEnv(session.env, noPortal))),
  };
  const names = Object.keys(kinds);
  const first = Object.fromEntries(names.map((name) => [name, []]));
  const later = Object.fromEntries(names.map((name) => [name, []]));
  for (let run = 0; run < runs; run++) {
    const turn = run % names.length;
    for (const name of [...names.slice(turn), ...names.slice(0, turn)]) {
      const [one, ...rest] = await kinds[name]();
      first[name].push(one);
      later[name].push(...rest);
    }
  }
  const f = Object.fromEntries(names.map((name) => [name,
    median(first[name])]));
  const l = Object.fromEntries(names.map((name) => [name,
    median(later[name])]));
  report('call to visible window, no portal on the bus (the chain ' +
    'decides) vs our GTK chooser forced, first call of a process (Linux, ' +
    `median of ${runs})`, {
    'chain ms': f.chain.toFixed(0), 'forced ms': f.chooser.toFixed(0),
    'chain runs': runsText(first.chain),
    'forced runs': runsText(first.chooser),
    'chain later ms': l.chain.toFixed(0),
    'forced later ms': l.chooser.toFixed(0),
  }, f.chain / f.chooser, target('<= 1.1', (r) => r <= 1.1));
  const limit = (bound + BOUND_EXCESS_MS) / bound;
  report('call to visible window, a portal that never starts, first call ' +
    `of a process, against the portal's bound (Linux, median of ${runs})`, {
    'first call ms': f.neverStarts.toFixed(0), 'bound ms': bound,
    'runs': runsText(first.neverStarts),
  }, f.neverStarts / bound, target(`the bound + at most ` +
    `${BOUND_EXCESS_MS / 1000} s: 1.0..${limit.toFixed(3)}`,
  (r) => r >= 1 && r <= limit));
  report('call to visible window, a portal that never starts, later calls ' +
    'of the process vs our GTK chooser forced, later calls (Linux, median ' +
    `of ${later.neverStarts.length})`, {
    'never starts ms': l.neverStarts.toFixed(0),
    'forced ms': l.chooser.toFixed(0),
    'never starts runs': runsText(later.neverStarts),
    'forced runs': runsText(later.chooser),
  }, l.neverStarts / l.chooser, target('<= 1.1', (r) => r <= 1.1));

  const rejections = {
    'no bus, no display': () => rejectRun(module,
      runEnv(envWithoutSession(), noPortal)),
    // What the chain's first call spends on a bus without a portal.
    'no portal on the bus, no display': () => rejectRun(module,
      runEnv(noPortal, noPortal, { without: ['DISPLAY', 'WAYLAND_DISPLAY'] })),
    'a portal that never starts, no display': () => onNeverStarting(desktop,
      (session) => rejectRun(module, runEnv(session.env, noPortal,
        { without: ['DISPLAY', 'WAYLAND_DISPLAY'] }))),
  };
  for (const [what, once] of Object.entries(rejections)) {
    const firsts = [];
    const rest = [];
    let message;
    for (let run = 0; run < rejectRuns; run++) {
      const { times: [one, ...others], message: said } = await once();
      firsts.push(one);
      rest.push(...others);
      message ??= said;
    }
    reportFigures(`call to its rejection, nothing can show a dialog: ${what} ` +
      `(Linux, median of ${rejectRuns} first calls of a process)`, {
      'first call ms': median(firsts).toFixed(1),
      'later calls ms': median(rest).toFixed(2),
      'first runs': runsText(firsts, 1), 'message': JSON.stringify(message),
    });
  }
}

module.exports = { chainTimes };
