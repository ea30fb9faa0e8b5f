'use strict';
// The Windows module in a node.exe whose only users of it are Workers, one
// after another (scenario-runner.js with workerOnly): the runtime frees
// such a module (FreeLibrary) when the last of them ends, so it must stay
// loaded while a thread of ours may run in it, and no thread of ours may
// outlive the Workers' calls. Each Worker ends as soon as its call settles
// (aborted in its own tick), or is terminated while its dialog shows, which
// then goes; node.exe runs on to its own end with exit code 0.
//
// Needs Wine, Xvfb and xdotool (scripts/setup-system.sh), node.exe
// (scripts/fetch-node-win.sh) and the module (npm run build:windows);
// without them it fails, it never skips.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, processesOfPrefix, E2E_DIR, NODE_EXE,
} = require('../../scripts/wine/wine-session');
const { createXdo } = require('../../scripts/wine/xdo');
const { followWindows } = require('../../scripts/wine/window-events');
const { startRun, checkRun, MODULE } = require('./scenario-run');

let session;
let xdo;
let windows;  // every window of the display, as X reports them
let dir;  // the folder the dialogs open in, and the run's files

const title = (id) => `tessaly worker-only ${id} ${process.pid}`;

before(async () => {
  for (const file of [MODULE, NODE_EXE]) {
    assert.ok(fs.existsSync(file), `${file} is missing: run npm test's setup`);
  }
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  dir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'worker-only-'));
  session = await startSession({ log: (text) => console.log(`# ${text}`) });
  xdo = createXdo(session);
  windows = await followWindows(session);
});

after(async () => {
  windows?.close();
  if (session) await session.end();
  assert.deepEqual(processesOfPrefix(), [], 'Wine processes left running');
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A Worker's call that settles at once: aborted in its own tick, after its
// job was made.
function settles(id) {
  return {
    id,
    calls: [{ worker: true, fn: 'pickFile',
      args: [[], toWindowsPath(dir), title(id)], signal: 'at-once' }],
    async drive() {},
    expected: { error: { name: 'AbortError', code: 'ABORT_ERR' } },
  };
}

// A Worker terminated while its dialog shows: the dialog goes.
function terminatedWhileOpen(id) {
  return {
    id,
    calls: [{ worker: true, fn: 'pickDirectory',
      args: [toWindowsPath(dir), title(id)] }],
    async drive(run) {
      const showing = await windows.waitForShown(title(id),
        { signal: run.ended });
      await xdo.sync(showing.id);
      run.command({ command: 'terminate', id, call: 0 });
      await windows.waitForGone(showing);
    },
    expected: { workerExit: 1 },
  };
}

test('only Workers load the module, one after another: each ends with its ' +
  'call settled or its dialog open, and node.exe ends normally', async (t) => {
  const scenarios = [settles('settle-1'), terminatedWhileOpen('open-1'),
    settles('settle-2'), settles('settle-3'), terminatedWhileOpen('open-2'),
    settles('settle-4')];
  const run = startRun(session, dir, 'worker-only',
    scenarios.map(({ id, calls }) => ({ id, calls })), { workerOnly: true });
  const loaded = await checkRun(t, run, xdo, scenarios, async (scenario) => {
    const { id } = scenario;
    await run.outcomes.next((e) => e.id === id && e.event === 'started',
      { what: `start of ${id}` });
    await scenario.drive(run);
    // 'done' comes once the scenario's Worker has ended.
    await run.outcomes.next((e) => e.id === id && e.event === 'done',
      { what: `end of ${id}` });
    const outcomes = run.outcomes.seen.filter((e) => e.id === id &&
      e.call === 0 && !('event' in e));
    assert.equal(outcomes.length, 1, `${id}: ${JSON.stringify(outcomes)}`);
    const [outcome] = outcomes;
    if ('workerExit' in scenario.expected) {
      assert.equal(outcome.workerExit, scenario.expected.workerExit, id);
    } else {
      assert.deepEqual({ name: outcome.error?.name, code: outcome.error?.code },
        scenario.expected.error, `${id}: ${JSON.stringify(outcome)}`);
    }
  });
  assert.equal(loaded.exports, null, 'the main thread loaded the module');
});
