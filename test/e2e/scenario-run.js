'use strict';
// The Linux side of one node.exe run of scenario-runner.js: writes its plan,
// starts it, follows its outcomes and sends it commands.

const fs = require('node:fs');
const path = require('node:path');
const {
  toWindowsPath, isAlive, ROOT, NODE_EXE, HANG_GUARD_MS,
} = require('../../scripts/wine/wine-session');
const { followOutcomes } = require('../../scripts/wine/outcomes');

const MODULE = path.join(ROOT, 'build', 'Release', 'tessaly.node');
const RUNNER = path.join(__dirname, 'scenario-runner.js');

// node.exe's watchdog allows each scenario this long, more than all the
// guarded waits of one scenario; a run gets one scenario's worth more.
const SCENARIO_GUARD_MS = 5 * HANG_GUARD_MS;

// Starts scenario-runner.js in the session on `scenarios` (see the runner),
// with its files in `dir` named after `name`. Returns:
//   outcomes   the followed outcomes file (scripts/wine/outcomes.js)
//   done       the run's end, as session.spawnWine gives it
//   ended      a signal that aborts once node.exe has ended: no window of
//              it will show after that
//   command(c) appends a command for node.exe
//   giveUp()   has node.exe end itself at once, dialogs and all
//   kill()     kills node.exe, for one that no longer runs script (say, one
//              hanging in its exit)
function startRun(session, dir, name, scenarios) {
  const file = (suffix) => path.join(dir, `${name}${suffix}`);
  const commandFile = file('.commands');
  const abortFile = file('.abort');
  fs.writeFileSync(commandFile, '');
  fs.writeFileSync(file('.json'), JSON.stringify({
    module: toWindowsPath(MODULE),
    abortFile: toWindowsPath(abortFile),
    commandFile: toWindowsPath(commandFile),
    watchdogMs: SCENARIO_GUARD_MS,
    scenarios,
  }));
  const run = session.spawnWine(NODE_EXE, [toWindowsPath(RUNNER),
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

module.exports = { startRun, MODULE, SCENARIO_GUARD_MS };
