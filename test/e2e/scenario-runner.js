'use strict';
// Runs inside the Windows node.exe under Wine: one process for a sequence of
// scenarios, whose dialogs the Linux-side driver answers like a user.
//
//   node.exe scenario-runner.js SCENARIOS.json OUTCOMES.jsonl
//
// SCENARIOS.json: { module, watchdogMs, abortFile,
// scenarios: [{ id, calls, tickLines? }] }. Each scenario makes its calls
// (all in the same tick), then waits for all of them to settle before the
// next scenario starts. Every event is appended to OUTCOMES.jsonl as one
// JSON line: { id, event: 'started' }, then one { id, call, value } /
// { id, call, error } / { id, call, thrown } per call, then
// { id, event: 'done', ticks }. With tickLines: N, also
// { id, event: 'ticks', ticks } at every N-th tick of a 10 ms timer while
// the calls are pending.
//
// node.exe's stdout and stderr must be files under Wine, so nothing here
// relies on them; the outcomes file is the channel.

const fs = require('node:fs');

const [scenariosFile, outcomesFile] = process.argv.slice(2);
const plan = JSON.parse(fs.readFileSync(scenariosFile, 'utf8'));

function record(entry) {
  fs.appendFileSync(outcomesFile, JSON.stringify({ ...entry, t: Date.now() }) +
    '\n');
}

// A hung dialog must not outlive the run: process.exit() would wait for the
// pool thread inside Show, a SIGKILL does not. The driver ends the run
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

// What a call settled with, in a form JSON keeps apart: null stays null.
function settle(id, call, promise) {
  return promise.then(
    (value) => record({ id, call, value }),
    (error) => record({ id, call, error: { name: error.name,
      message: error.message, code: error.code ?? null,
      isError: error instanceof Error } }));
}

async function runScenario(tessaly, scenario) {
  armWatchdog();
  record({ id: scenario.id, event: 'started' });
  // Timer ticks while the calls are pending show the event loop running.
  let ticks = 0;
  const ticker = setInterval(() => {
    ticks += 1;
    if (scenario.tickLines && ticks % scenario.tickLines === 0) {
      record({ id: scenario.id, event: 'ticks', ticks });
    }
  }, 10);
  const pending = [];
  for (const [index, { fn, args }] of scenario.calls.entries()) {
    let promise;
    try {
      promise = tessaly[fn](...args);
    } catch (error) {
      record({ id: scenario.id, call: index,
        thrown: { name: error.name, message: error.message } });
      continue;
    }
    pending.push(settle(scenario.id, index, promise));
  }
  await Promise.all(pending);
  clearInterval(ticker);
  record({ id: scenario.id, event: 'done', ticks });
}

async function main() {
  let tessaly;
  try {
    tessaly = require(plan.module);
  } catch (error) {
    record({ event: 'load-failed', message: error.message });
    throw error;
  }
  record({ event: 'loaded', exports: Object.keys(tessaly),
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
