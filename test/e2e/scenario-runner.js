'use strict';
// Runs inside the Windows node.exe under Wine: one process for a sequence of
// scenarios, whose dialogs the Linux-side driver answers like a user.
//
//   node.exe scenario-runner.js SCENARIOS.json OUTCOMES.jsonl
//
// SCENARIOS.json: { module, watchdogMs, abortFile, commandFile?,
// workerOnly?, scenarios: [{ id, calls, tickLines?, awaitRelease? }] }.
// Each scenario makes its calls (all in the same tick; scenario-call.js says
// how a call is described, options included; a call with `worker: true` is
// made in a Worker of its own), then waits for all of them to settle, and
// for their Workers to end, before the next scenario starts. With
// workerOnly the main thread never loads the module: only Workers do. Every event is appended to OUTCOMES.jsonl as one JSON
// line: { id, event: 'started' }, then one { id, call, value } /
// { id, call, error } / { id, call, thrown } per call (a Worker's call that
// ends with its Worker: { id, call, workerExit }), then
// { id, event: 'done', calledAt } (`calledAt`: just before the first
// call, on the clock of `at` below). With tickLines: N, also
// { id, event: 'ticks', ticks } at every N-th tick of a 10 ms timer while
// the calls are pending. Every line has `t` (Date.now()) and `at`
// (performance.timeOrigin + performance.now(), which under Wine reads the
// same clock as the driver's, to a fraction of a millisecond).
//
// The driver steers a run by appending JSON lines to the command file:
//   { command: 'abort', id, call }      aborts the call's signal
//   { command: 'terminate', id, call }  terminates the call's Worker
//   { command: 'release', id }          ends an awaitRelease scenario
//   { command: 'exit', code }           process.exit(code)
//   { command: 'throw', message }       an uncaught exception
// Each is written back as { id, event: 'command', command, call, at } with
// `at` taken just before it ran; the line comes after the lines of whatever
// settled in the same turn of the event loop (promise reactions included),
// so an outcome written before it was settled by the command at once.
// 'exit' and 'throw' write { event: 'exiting', command, at } first.
//
// node.exe's stdout and stderr must be files under Wine, so nothing here
// relies on them; the outcomes file is the channel.

const fs = require('node:fs');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { makeCall } = require('./scenario-call');

const [scenariosFile, outcomesFile] = process.argv.slice(2);
const plan = JSON.parse(fs.readFileSync(scenariosFile, 'utf8'));

const now = () => performance.timeOrigin + performance.now();

function record(entry) {
  fs.appendFileSync(outcomesFile, JSON.stringify({ t: Date.now(), at: now(),
    ...entry }) + '\n');
}

// A hung dialog must not outlive the run: a SIGKILL ends the process
// whatever its dialogs do (process.exit() counts on the module to close
// them, which is one of the things tested). The driver ends the run
// itself when a scenario fails (the abort file) and with its session; this
// is for a driver that is gone, so it allows each scenario watchdogMs.
let watchdog = null;
function armWatchdog() {
  clearTimeout(watchdog);
  watchdog = setTimeout(() => {
    record({ event: 'watchdog' });
    process.kill(process.pid, 'SIGKILL');
  }, plan.watchdogMs);
}
armWatchdog();

// The driver gives up on a run by creating the abort file: dialogs left open
// by a failed scenario then go with the process instead of waiting for the
// watchdog.
if (plan.abortFile) {
  setInterval(() => {
    if (fs.existsSync(plan.abortFile)) {
      record({ event: 'aborted' });
      process.kill(process.pid, 'SIGKILL');
    }
  }, 200).unref();
}

// The calls of every scenario so far, by scenario and index (a command may
// come for a call that has settled), and the release of the scenario
// running now when it awaits one.
const callsOf = new Map();
let current = { id: null, release: null };

function runCommand(command) {
  const { id, call } = command;
  const target = callsOf.get(id)?.get(call);
  if (['abort', 'terminate'].includes(command.command) &&
      !target?.[command.command]) {
    throw new Error(`no call ${id}/${call} to ${command.command}`);
  }
  const at = now();
  switch (command.command) {
    case 'abort':
      target.abort();
      break;
    case 'terminate':
      target.terminate();
      break;
    case 'release':
      if (id !== current.id || !current.release) {
        throw new Error(`${id} awaits no release`);
      }
      current.release();
      break;
    case 'exit':
      record({ event: 'exiting', command: 'exit', at });
      process.exit(command.code);
      break;
    default:
      throw new Error(`unknown command ${JSON.stringify(command)}`);
  }
  setImmediate(() => record({ id, event: 'command', command: command.command,
    call, at }));
}

// Reads the commands appended since the last look, whole lines only.
if (plan.commandFile) {
  let consumed = 0;
  setInterval(() => {
    let text;
    try {
      text = fs.readFileSync(plan.commandFile, 'utf8');
    } catch {
      return;  // none written yet
    }
    const end = text.lastIndexOf('\n') + 1;
    const lines = text.slice(consumed, end).split('\n').filter(Boolean);
    consumed = end;
    for (const line of lines) {
      const command = JSON.parse(line);
      if (command.command === 'throw') {
        record({ event: 'exiting', command: 'throw' });
        throw new Error(command.message);  // uncaught, as it is meant to be
      }
      try {
        runCommand(command);
      } catch (error) {
        record({ event: 'crashed', message: String(error && error.stack) });
        process.exitCode = 1;
      }
    }
  }, 20).unref();
}

// What a call settled with, in a form JSON keeps apart: null stays null.
function settle(id, call, promise, describe) {
  return promise.then(
    (value) => record({ id, call, value }),
    (error) => record({ id, call, error: describe(error) }));
}

// A call made in a Worker of its own. Its outcome is what the Worker posts,
// or how it ends when it ends first; settles once the Worker has ended.
function callInWorker(id, index, spec) {
  const worker = new Worker(path.join(__dirname, 'scenario-worker.js'),
    { workerData: { module: plan.module, spec } });
  const settled = new Promise((resolve) => {
    // The first of these is the call's outcome.
    let known = false;
    const outcome = (entry) => {
      if (known) return;
      known = true;
      record({ id, call: index, ...entry });
    };
    worker.on('message', (message) => outcome(message));
    worker.on('error', (error) => outcome({ thrown: { name: error.name,
      message: error.message } }));
    worker.on('exit', (code) => {
      outcome({ workerExit: code });
      resolve();
    });
  });
  return { settled, handle: { terminate: () => worker.terminate() } };
}

async function runScenario(tessaly, scenario) {
  armWatchdog();
  const calls = new Map();
  callsOf.set(scenario.id, calls);
  current = { id: scenario.id, release: null };
  const released = scenario.awaitRelease
    ? new Promise((resolve) => { current.release = resolve; }) : null;
  record({ id: scenario.id, event: 'started' });
  // Timer ticks while the calls are pending show the event loop running.
  let ticks = 0;
  const ticker = setInterval(() => {
    ticks += 1;
    if (scenario.tickLines && ticks % scenario.tickLines === 0) {
      record({ id: scenario.id, event: 'ticks', ticks });
    }
  }, 10);
  const pending = released ? [released] : [];
  const calledAt = now();
  for (const [index, spec] of scenario.calls.entries()) {
    if (spec.worker) {
      const { settled, handle } = callInWorker(scenario.id, index, spec);
      calls.set(index, handle);
      pending.push(settled);
      continue;
    }
    let made;
    try {
      made = makeCall(tessaly, spec);
    } catch (error) {
      record({ id: scenario.id, call: index,
        thrown: { name: error.name, message: error.message } });
      continue;
    }
    calls.set(index, made);
    pending.push(settle(scenario.id, index, made.promise, made.describe));
  }
  await Promise.all(pending);
  clearInterval(ticker);
  record({ id: scenario.id, event: 'done', calledAt });
}

async function main() {
  let tessaly = null;
  try {
    if (!plan.workerOnly) tessaly = require(plan.module);
  } catch (error) {
    record({ event: 'load-failed', message: error.message });
    throw error;
  }
  record({ event: 'loaded', exports: tessaly && Object.keys(tessaly),
    execPath: process.execPath });
  for (const scenario of plan.scenarios) {
    await runScenario(tessaly, scenario);
  }
  record({ event: 'finished' });
  clearTimeout(watchdog);
}

main().catch((error) => {
  record({ event: 'crashed', message: String(error && error.stack) });
  process.exitCode = 1;
  clearTimeout(watchdog);
});
