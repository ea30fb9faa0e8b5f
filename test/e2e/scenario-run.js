'use strict';
// The Linux side of one node.exe run of scenario-runner.js: writes its plan,
// starts it, follows its outcomes and sends it commands; and checks its
// scenarios one by one as subtests.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  toWindowsPath, isAlive, ROOT, NODE_EXE, HANG_GUARD_MS,
} = require('../../scripts/wine/wine-session');
const { followOutcomes } = require('../../scripts/wine/outcomes');

const MODULE = path.join(ROOT, 'build', 'Release', 'tessaly.node');
const RUNNER = path.join(__dirname, 'scenario-runner.js');

// node.exe's watchdog allows each scenario this long, more than all the
// guarded waits of one scenario. The driver ends the run itself when a
// scenario fails; the watchdog is for a driver that is gone, and the run's
// time-out (one more scenario's worth) for a node.exe that does not even
// manage that.
const SCENARIO_GUARD_MS = 5 * HANG_GUARD_MS;

// Starts scenario-runner.js in the session on `scenarios` (see the runner),
// with its files in `dir` named after `name`, in `exe` (node.exe, or a copy
// of it under another name); with `workerOnly`, only its Workers load the
// module. Returns:
//   outcomes   the followed outcomes file (scripts/wine/outcomes.js)
//   done       the run's end, as session.spawnWine gives it
//   ended      a signal that aborts once node.exe has ended: no window of
//              it will show after that
//   command(c) appends a command for node.exe
//   giveUp()   has node.exe end itself at once, dialogs and all
//   kill()     kills node.exe, for one that no longer runs script (say, one
//              hanging in its exit)
function startRun(session, dir, name, scenarios,
  { exe = NODE_EXE, workerOnly = false } = {}) {
  const file = (suffix) => path.join(dir, `${name}${suffix}`);
  const commandFile = file('.commands');
  const abortFile = file('.abort');
  fs.writeFileSync(commandFile, '');
  fs.writeFileSync(file('.json'), JSON.stringify({
    module: toWindowsPath(MODULE),
    abortFile: toWindowsPath(abortFile),
    commandFile: toWindowsPath(commandFile),
    watchdogMs: SCENARIO_GUARD_MS,
    workerOnly,
    scenarios,
  }));
  const run = session.spawnWine(exe, [toWindowsPath(RUNNER),
    toWindowsPath(file('.json')), toWindowsPath(file('.jsonl'))],
  // Wine's own error lines go to the run's stderr file. Scenarios that
  // keep a call waiting for the pool count on its default four threads.
  { name, timeoutMs: (scenarios.length + 1) * SCENARIO_GUARD_MS,
    env: { WINEDEBUG: '-all,err+all', UV_THREADPOOL_SIZE: '4' } });
  const ended = new AbortController();
  run.done.then((result) => ended.abort(new Error(`node.exe ended (` +
    `${result.code}); stderr:\n${result.stderr}`)), (e) => ended.abort(e));
  return {
    done: run.done,
    ended: ended.signal,
    outcomes: followOutcomes(file('.jsonl'), run.done),
    command: (command) =>
      fs.appendFileSync(commandFile, JSON.stringify(command) + '\n'),
    giveUp: () => fs.writeFileSync(abortFile, ''),
    kill: () => {
      if (isAlive(run.pid)) process.kill(run.pid, 'SIGKILL');
    },
  };
}

// Checks a run started with startRun: once the module has loaded, each
// scenario as a subtest of `t` (`check(scenario)`, in the plan's order),
// then the run's end with exit code 0. When one fails, the screen is kept
// for the post-mortem and node.exe is ended at once with its dialogs: the
// rest of the run cannot be trusted, and fail without waiting for dialogs
// nobody answers. Resolves with the 'loaded' line.
async function checkRun(t, run, xdo, scenarios, check) {
  const loaded = await run.outcomes.next((e) => e.event === 'loaded',
    { what: 'loading of the module' });
  let failed = null;
  for (const scenario of scenarios) {
    await t.test(scenario.id, async () => {
      if (failed) throw new Error(`not run: ${failed} failed before it`);
      try {
        await check(scenario);
      } catch (error) {
        failed = scenario.id;
        await xdo.screenshot('root', `failed-${scenario.id}`).catch(() => {});
        run.giveUp();
        throw error;
      }
    });
  }
  await run.outcomes.next((e) => e.event === 'finished',
    { what: 'end of the run' });
  const result = await run.done;
  assert.equal(result.code, 0, `node.exe exit code; stderr:\n${result.stderr}`);
  return loaded;
}

module.exports = { startRun, checkRun, MODULE, SCENARIO_GUARD_MS };
