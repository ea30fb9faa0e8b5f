'use strict';
// The backend's closers and owner windows against Wine's real dialogs:
// closer_test.exe (test/e2e/closer/closer_test.cc, built by the windows
// preset) shows dialogs on threads of its own and closes them from its main
// thread; this side watches their windows come and go with xdotool and
// tells it when to act. Windows are also followed through X events
// (scripts/wine/window-events.js), so "shows nothing" is checked against
// every window the display had, one that showed for a moment too.
//
// Needs Wine, Xvfb and xdotool (scripts/setup-system.sh) and the program
// (npm run build:windows); without them it fails, it never skips.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, processesOfPrefix, ROOT, E2E_DIR,
} = require('../../scripts/wine/wine-session');
const { createXdo } = require('../../scripts/wine/xdo');
const { followOutcomes } = require('../../scripts/wine/outcomes');
const { followWindows } = require('../../scripts/wine/window-events');

const PROGRAM = path.join(ROOT, 'build', 'windows', 'programs',
  'closer_test.exe');
// A run of the program ends within its deadline (5 min) and the 10 s its
// watchdog then gives the dialogs it closes; past this it hangs.
const PROGRAM_GUARD_MS = 6 * 60 * 1000;

let session;
let xdo;
let windows;  // every window of the display, as X reports them
let dir;  // runs' events and signals, and the save dialog's folder
let runs = 0;

before(async () => {
  assert.ok(fs.existsSync(PROGRAM),
    `${PROGRAM} is missing: run npm run build:windows`);
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  dir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'closer-'));
  fs.mkdirSync(path.join(dir, 'files'));
  fs.writeFileSync(path.join(dir, 'files', 'existing.txt'), 'existing\n');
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

// Starts one scenario of closer_test.exe with a title of its own. Returns
// the title, the followed events, `signal(name)` to tell the program to go
// on, and `done` for its exit.
function startScenario(scenario, extra = []) {
  const id = ++runs;
  const title = `tessaly closer ${scenario} ${process.pid}-${id}`;
  const eventsFile = path.join(dir, `${id}.jsonl`);
  const signalDir = path.join(dir, `signals-${id}`);
  fs.mkdirSync(signalDir);
  const run = session.spawnWine(PROGRAM, [scenario, title,
    toWindowsPath(eventsFile), toWindowsPath(signalDir), ...extra],
  { name: `closer-${scenario}-${id}`, timeoutMs: PROGRAM_GUARD_MS });
  const events = followOutcomes(eventsFile, run.done);
  const signal = (name) => fs.writeFileSync(path.join(signalDir, name), '');
  return { title, events, signal, done: run.done };
}

// The program's results, in order, once it has said it finished; and its
// exit code 0. Its own guards name the wait that ran out, so this waits
// as long as they do.
async function finish(started) {
  const finished = await started.events.next((e) => e.event === 'finished',
    { timeoutMs: PROGRAM_GUARD_MS, what: 'end of the run' });
  const result = await started.done;
  // Dialogs the watchdog closed return Cancelled, as most scenarios expect:
  // a run it had to end fails whatever it reported.
  assert.deepEqual(started.events.seen.filter((e) =>
    ['watchdog', 'timed-out'].includes(e.event)), []);
  assert.equal(finished.ok, true, JSON.stringify(started.events.seen));
  assert.equal(result.code, 0, `exit code; stderr:\n${result.stderr}`);
  return started.events.seen.filter((e) => e.event === 'result');
}

const figures = (results, key) =>
  results.map((r) => `${r.title.split(' ').pop()}: ${r[key]} ms`).join(', ');

test('a dialog closed from another thread goes and returns Cancelled',
  async () => {
    const started = startScenario('close-shown');
    const id = await xdo.waitForWindow(started.title);
    await xdo.sync(id);
    started.signal('close');
    await xdo.waitForNoWindow(started.title);
    const results = await finish(started);
    assert.deepEqual(results.map((r) => [r.result, r.close]),
      [['Cancelled', 'Chosen']]);
    // The follower sees these dialogs: where it saw none, none showed.
    assert.equal(windows.everShown(started.title).length, 1);
    console.log(`# close to return: ${figures(results, 'closeToReturnMs')}`);
  });

test('a closer closed before the operation starts shows nothing',
  async () => {
    const started = startScenario('close-before-show');
    const results = await finish(started);
    assert.deepEqual(results.map((r) => [r.result, r.close]),
      [['Cancelled', 'Chosen']]);
    assert.deepEqual(windows.everShown(started.title), []);
    console.log(`# operation: ${figures(results, 'operationMs')}`);
  });

test('two dialogs open at once are closed together', async () => {
  const started = startScenario('two-at-once');
  for (const t of [`${started.title} A`, `${started.title} B`]) {
    await xdo.sync(await xdo.waitForWindow(t));
  }
  started.signal('close');
  await xdo.waitForNoWindow(`${started.title} A`);
  await xdo.waitForNoWindow(`${started.title} B`);
  const results = await finish(started);
  assert.deepEqual(results.map((r) => [r.title, r.result]),
    [[`${started.title} A`, 'Cancelled'], [`${started.title} B`, 'Cancelled']]);
  console.log(`# close to return: ${figures(results, 'closeToReturnMs')}`);
});

test('an owned dialog disables its owner while open and enables it after',
  async () => {
    const started = startScenario('owned');
    await xdo.waitForWindow(`${started.title} owner`);
    await xdo.sync(await xdo.waitForWindow(started.title));
    started.signal('close');
    await xdo.waitForNoWindow(started.title);
    const results = await finish(started);
    assert.deepEqual(results.map((r) => r.result), ['Cancelled']);
    const owner = started.events.seen.filter((e) => e.event === 'owner');
    assert.deepEqual(owner.map(({ event, t, ...state }) => state),
      [{ enabledWhileOpen: false }, { enabledAfter: true }]);
  });

// Wine destroys no window of another thread with the owner: the dialog
// stays open, unowned, until it is closed.
test('destroying the owner leaves its dialog open and closable', async () => {
  const started = startScenario('owner-destroyed');
  const dialog = await xdo.waitForWindow(started.title);
  await xdo.sync(dialog);
  started.signal('destroy');
  const destroyed = await started.events.next((e) => 'destroyed' in e);
  assert.deepEqual([destroyed.destroyed, destroyed.dialogRunning],
    [true, true]);
  await xdo.waitForNoWindow(`${started.title} owner`);
  // A round trip through the dialog's own thread: still there after it.
  await xdo.sync(dialog);
  assert.deepEqual(await xdo.listWindows(started.title), [dialog]);
  started.signal('close');
  await xdo.waitForNoWindow(started.title);
  const results = await finish(started);
  assert.deepEqual(results.map((r) => r.result), ['Cancelled']);
});

test('an owner that is not a window shows nothing and gives no result',
  async () => {
    const started = startScenario('owner-not-a-window');
    const results = await finish(started);
    assert.equal(results.length, 10);
    for (const r of results) {
      const single = !r.operation.endsWith('s');
      assert.deepEqual([r.ownerIsWindow, r.result, r.message],
        [false, 'Failed', single ? 'Could not get shell item from dialog.'
          : 'Could not get shell items.'], `${r.operation} ${r.owner}`);
    }
    assert.deepEqual(windows.everShown(started.title), []);
    console.log(`# operations: ${results.map((r) => r.operationMs).join(', ')} ms`);
  });

// The overwrite question is answered No, and nothing is replaced: the
// dialog gives no path and the file keeps its content. Wine's question
// closes on WM_CLOSE too; Windows's Yes/No box ignores it, which the deaf
// run makes Wine's do, so that only the No answer can end it there.
for (const scenario of ['close-during-prompt', 'close-during-deaf-prompt']) {
  test('a save dialog closed while its overwrite prompt is up goes with it ' +
    `(${scenario})`, async () => {
    const existing = path.join(dir, 'files', 'existing.txt');
    const before = fs.readFileSync(existing, 'utf8');
    const started = startScenario(scenario,
      [toWindowsPath(path.join(dir, 'files'))]);
    const dialog = await xdo.waitForWindow(started.title);
    await xdo.sync(dialog);
    await xdo.focus(dialog);
    await xdo.key('Return');
    // The prompt is a second window with the dialog's title.
    const ids = await xdo.waitForWindows(started.title, 2);
    await xdo.sync(ids.find((id) => id !== dialog));
    started.signal('close');
    await xdo.waitForNoWindow(started.title);
    const results = await finish(started);
    assert.deepEqual(results.map((r) => [r.result, r.path]),
      [['Cancelled', undefined]]);
    assert.equal(fs.readFileSync(existing, 'utf8'), before);
    // What the prompt took: the No answer, as a dialog box's button gives
    // it (WM_COMMAND), which ended it; what was posted after it went with
    // its window.
    const prompt = started.events.seen.find((e) => e.event === 'prompt');
    console.log(`# prompt: ${JSON.stringify(prompt)}`);
    assert.deepEqual(prompt.taken, ['0x111']);
    console.log(`# close to return: ${figures(results, 'closeToReturnMs')}`);
  });
}
