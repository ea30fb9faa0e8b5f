'use strict';
// showMessageBox against Wine's real task dialog: answered like a user (a
// button by the mouse, Return on the default button after ticking the check
// box, Escape, the close box), closed by an abort, by its Worker's end and
// by process.exit(), in node.exe and in a copy of it named otherwise.
// Neither carries a manifest that asks for common controls 6: the module's
// own activation context gives the task dialog.
//
// Needs Wine, Xvfb and xdotool (scripts/setup-system.sh), node.exe
// (scripts/fetch-node-win.sh) and the module (npm run build:windows);
// without them it fails, it never skips.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, processesOfPrefix, guarded, E2E_DIR, NODE_EXE,
} = require('../../scripts/wine/wine-session');
const { createXdo } = require('../../scripts/wine/xdo');
const { followWindows } = require('../../scripts/wine/window-events');
const {
  startRun, checkRun, MODULE, SCENARIO_GUARD_MS,
} = require('./scenario-run');

let session;
let xdo;
let windows;  // every window of the display, as X reports them
let runDir;

const title = (id) => `tessaly box ${id} ${process.pid}`;

before(async () => {
  for (const file of [MODULE, NODE_EXE]) {
    assert.ok(fs.existsSync(file), `${file} is missing: run npm test's setup`);
  }
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  runDir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'boxes-'));
  session = await startSession({ log: (text) => console.log(`# ${text}`) });
  xdo = createXdo(session);
  windows = await followWindows(session);
});

after(async () => {
  windows?.close();
  if (session) await session.end();
  assert.deepEqual(processesOfPrefix(), [], 'Wine processes left running');
  if (runDir) fs.rmSync(runDir, { recursive: true, force: true });
});

// Where Wine's task dialog puts what a user clicks: the last button at its
// bottom right; the check box under a one-line message and detail, level
// with the first row of buttons; the title bar's close box, which Wine
// draws for an unmanaged window. (Space on the focused check box does not
// tick it in Wine 8; a click does.)
const place = {
  lastButton: (g) => [g.width - 50, g.height - 22],
  checkBox: () => [17, 80],
  closeBox: (g) => [g.width - 10, 8],
};

async function click(showing, where) {
  const geometry = await xdo.geometry(showing.id);
  await xdo.click(showing.id, ...place[where](geometry));
}

async function press(showing, key) {
  await xdo.focus(showing.id);
  await xdo.key(key);
}

const box = (id, fields = {}, extra = {}) => ({ fn: 'showMessageBox',
  args: [{ title: title(id), message: `Message of ${id}`, ...fields }],
  ...extra });

// Each: the calls, what the user or the driver does once the box shows
// (given the showing and the scene), and what the call settles with.
function scenarios() {
  const QUESTION = { type: 'question', detail: 'Changes are lost & gone.',
    buttons: ['&Save', 'Don\'t save', 'Cancel'] };
  return [
    { id: 'click-a-button', calls: [box('click-a-button', QUESTION)],
      drive: (showing) => click(showing, 'lastButton'),
      expected: { value: { response: 2, checkboxChecked: false } } },
    { id: 'tick-and-return', calls: [box('tick-and-return', { ...QUESTION,
      defaultId: 1, checkboxLabel: 'Do not ask again' })],
    async drive(showing) {
      await click(showing, 'checkBox');
      await press(showing, 'Return');
    },
    expected: { value: { response: 1, checkboxChecked: true } } },
    { id: 'escape', calls: [box('escape', { type: 'warning',
      buttons: ['Yes', 'No'], checkboxLabel: 'Remember',
      checkboxChecked: true })],
    drive: (showing) => press(showing, 'Escape'),
    expected: { value: { response: 1, checkboxChecked: true } } },
    { id: 'close-box', calls: [box('close-box', { type: 'error',
      buttons: ['Retry', 'Give up'], cancelId: 0 })],
    drive: (showing) => click(showing, 'closeBox'),
    expected: { value: { response: 0, checkboxChecked: false } } },
    { id: 'abort', calls: [box('abort', {}, { signal: 'open' })],
      drive: (showing, scene) => scene.command('abort', 0),
      expected: { aborted: true } },
    { id: 'worker-ends', calls: [box('worker-ends', {}, { worker: true })],
      drive: (showing, scene) => scene.command('terminate', 0),
      expected: { workerExit: 1 } },
  ];
}

function checkOutcome(got, expected, what) {
  if (expected.aborted) {
    assert.equal(got.error?.name, 'AbortError', what);
    assert.equal(got.error.causeIsReason, true, what);
  } else if ('workerExit' in expected) {
    assert.equal(got.workerExit, expected.workerExit, what);
  } else {
    assert.ok(!('error' in got), `${what}: ${JSON.stringify(got.error)}`);
    assert.deepEqual(got.value, expected.value, what);
  }
}

async function runBoxes(t, { exe = NODE_EXE, name, only = null }) {
  const list = scenarios().filter((s) => only === null || only.includes(s.id));
  const run = startRun(session, runDir, name,
    list.map(({ id, calls }) => ({ id, calls })), { exe });
  const loaded = await checkRun(t, run, xdo, list, async (scenario) => {
    const { id } = scenario;
    await run.outcomes.next((e) => e.id === id && e.event === 'started',
      { what: `start of ${id}` });
    const over = AbortSignal.any([run.ended]);
    const showing = await windows.waitForShown(title(id), { signal: over });
    await xdo.sync(showing.id);
    const scene = {
      command: async (command, call) => {
        run.command({ command, id, call });
        return run.outcomes.next((e) => e.id === id &&
          e.event === 'command' && e.command === command,
        { what: `${command} of ${id}` });
      },
    };
    await scenario.drive(showing, scene);
    await run.outcomes.next((e) => e.id === id && e.event === 'done',
      { timeoutMs: SCENARIO_GUARD_MS, what: `end of ${id}` });
    await windows.waitForGone(showing);
    const [got] = run.outcomes.seen.filter((e) => e.id === id && 'call' in e &&
      !('event' in e));
    checkOutcome(got, scenario.expected, id);
  });
  return loaded;
}

test('Wine\'s task dialog, answered every way a user can, and closed by ' +
  'code', async (t) => {
  await runBoxes(t, { name: 'boxes' });
});

test('the task dialog in a host executable named otherwise', async (t) => {
  const host = path.join(path.dirname(NODE_EXE), 'host-app.exe');
  fs.copyFileSync(NODE_EXE, host);
  const loaded = await runBoxes(t, { exe: host, name: 'boxes-host-app',
    only: ['click-a-button', 'escape'] });
  assert.match(loaded.execPath, /\\host-app\.exe$/);
});

test('process.exit() closes an open message box and ends with its code',
  async () => {
    const id = 'exit';
    const run = startRun(session, runDir, 'boxes-exit',
      [{ id, calls: [box(id)] }]);
    try {
      const showing = await windows.waitForShown(title(id),
        { signal: run.ended });
      await xdo.sync(showing.id);
      run.command({ command: 'exit', code: 7 });
      const result = await guarded('end of node.exe', run.done);
      assert.equal(result.code, 7, `exit code; stderr:\n${result.stderr}`);
      await windows.waitForGone(showing);
      assert.deepEqual(run.outcomes.seen.filter((e) => 'call' in e), []);
    } finally {
      run.kill();
      await run.done.catch(() => {});
    }
  });
