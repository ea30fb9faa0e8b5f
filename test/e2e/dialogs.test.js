'use strict';
// The Windows module in the Windows node.exe under Wine, with Wine's own
// common item dialogs on a virtual display, answered like a user with
// xdotool. One node.exe process runs every scenario in turn
// (scenario-runner.js); this side answers each dialog and checks what its
// promise settled with.
//
// Needs Wine, Xvfb and xdotool (scripts/setup-system.sh), node.exe
// (scripts/fetch-node-win.sh) and the module (npm run build:windows); without
// them it fails, it never skips.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, processesOfPrefix, ROOT, E2E_DIR, NODE_EXE,
} = require('../../scripts/wine/wine-session');
const { createXdo } = require('../../scripts/wine/xdo');
const { followOutcomes } = require('../../scripts/wine/outcomes');

const MODULE = path.join(ROOT, 'build', 'Release', 'tessaly.node');
const RUNNER = path.join(__dirname, 'scenario-runner.js');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let session;
let xdo;
let dir;  // the fixture folder, Linux side
let runDir;  // plans and outcomes of the node.exe runs

// The fixture folder as the dialogs see it, and a file or folder in it.
const win = (...parts) => toWindowsPath(path.join(dir, ...parts));
const slashed = (...parts) => win(...parts).replace(/\\/g, '/');

const TEXT_FILTERS = [{ name: 'Text files', extensions: 'txt,md' },
  { name: 'Images', extensions: 'png,jpg' }];

before(async () => {
  for (const file of [MODULE, NODE_EXE]) {
    assert.ok(fs.existsSync(file), `${file} is missing: run npm test's setup`);
  }
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  dir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'dialogs-'));
  runDir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'runs-'));
  for (const file of ['alpha.txt', 'beta.txt', 'existing.txt',
    'Grüße naïve €.txt', 'with spaces in name.txt']) {
    fs.writeFileSync(path.join(dir, file), `${file}\n`);
  }
  fs.mkdirSync(path.join(dir, 'Folder Ä'));
  fs.mkdirSync(path.join(dir, 'second folder'));
  session = await startSession({ log: (text) => console.log(`# ${text}`) });
  xdo = createXdo(session);
});

after(async () => {
  if (session) await session.end();
  assert.deepEqual(processesOfPrefix(), [], 'Wine processes left running');
  for (const folder of [dir, runDir]) {
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  }
});

// --- What a user does -------------------------------------------------------

async function shoot(id, name) {
  await xdo.screenshot(id, `e2e-${name}`);
}

// Waits for the dialog, keeps a picture of it, types into its name box and
// presses Return.
async function answer(title, text, shot) {
  const id = await xdo.waitForWindow(title);
  await xdo.sync(id);
  await shoot(id, shot);
  await xdo.typeIntoNameBox(id, text);
  await xdo.key('Return');
  return id;
}

async function cancel(title, shot) {
  const id = await xdo.waitForWindow(title);
  await xdo.sync(id);
  await shoot(id, shot);
  await xdo.focus(id);
  await xdo.key('Escape');
}

// Where Wine's open dialog, at its default size, shows what a user clicks:
// the entries of the fixture folder (folders first, then files, by name) in
// rows of 17 pixels, and the Cancel button.
const LISTED = ['Folder Ä', 'second folder', 'alpha.txt', 'beta.txt',
  'existing.txt'];
const listEntry = (name) => [200, 71 + 17 * LISTED.indexOf(name)];
const CANCEL_BUTTON = [735, 493];

// Answers several dialogs of one process that are open at once, with the
// mouse, and says which dialog took which answer: a double click on a
// listed file's name, or a click on Cancel. Keys are no use here: under
// Wine they go to whichever of the dialogs Wine thinks has the focus, which
// is not always the one clicked into or the one holding the X focus. The
// dialogs lie on top of each other where Wine put them, and Wine gives a
// click to the one on top by its own stacking, which does not always follow
// X's; so each answer is clicked where they all are, and the dialog that
// then closes is the one that took it. A click that no dialog took is sent
// again. Returns a Map from each dialog's title to its answer.
async function answerStacked(titles, answers) {
  const left = new Set(titles);
  const taken = new Map();
  for (const answer of answers) {
    for (let attempt = 0; ; attempt += 1) {
      if (attempt === 4) throw new Error(`no dialog took ${answer}`);
      const ids = [];
      for (const t of left) ids.push(await xdo.waitForWindow(t));
      for (const id of ids) await xdo.sync(id);
      const place = answer === 'cancel' ? CANCEL_BUTTON : listEntry(answer);
      await xdo.click(ids[0], ...place, answer === 'cancel' ? 1 : 2);
      const closed = await firstToClose([...left], 4000);
      if (closed) {
        taken.set(closed, answer);
        left.delete(closed);
        break;
      }
    }
  }
  return taken;
}

// The first of the titled windows to be gone within timeoutMs, or null.
// Gone means missing at two looks in a row: Wine may replace a dialog's X
// window by another while several dialogs start.
async function firstToClose(titles, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  const missing = new Set();
  while (Date.now() < deadline) {
    for (const t of titles) {
      if ((await xdo.listWindows(t)).length > 0) missing.delete(t);
      else if (missing.has(t)) return t;
      else missing.add(t);
    }
    await sleep(100);
  }
  return null;
}

// What a call settles with when its dialog took `answer`.
function outcomeOf(fn, answer) {
  if (answer === 'cancel') return { value: null };
  return { value: fn === 'pickFiles' ? [win(answer)] : win(answer) };
}

// --- The scenarios ----------------------------------------------------------
// Each: the calls node.exe makes in one tick, what the user does, and what
// each call must settle with ({ value } or { error: message }, or
// { thrown: name } for a call that throws).

const title = (id) => `tessaly e2e ${id} ${process.pid}`;

function scenarios() {
  const list = [];
  const add = (id, calls, drive, expected, check) =>
    list.push({ id, calls, drive, expected, check });

  add('open-bare-name', [{ fn: 'pickFile', args: [TEXT_FILTERS,
    slashed(), title('open-bare-name')] }],
  // A bare name is looked up in the folder the dialog opened in, so this
  // proves the default folder given with forward slashes was used.
  () => answer(title('open-bare-name'), 'alpha.txt', 'open-filters'),
  [{ value: win('alpha.txt') }]);

  for (const fn of ['pickFile', 'pickFiles', 'pickDirectory',
    'pickDirectories', 'pickSaveFile']) {
    const id = `cancel-${fn}`;
    const files = !fn.startsWith('pickDirector');
    const args = fn === 'pickSaveFile'
      ? [TEXT_FILTERS, slashed(), 'name', title(id)]
      : files ? [TEXT_FILTERS, slashed(), title(id)] : [slashed(), title(id)];
    add(id, [{ fn, args }], () => cancel(title(id), id), [{ value: null }]);
  }

  add('open-two-files', [{ fn: 'pickFiles', args: [[], win(),
    title('open-two-files')] }],
  () => answer(title('open-two-files'), '"alpha.txt" "beta.txt"',
    'open-two-files'),
  [{ value: [win('alpha.txt'), win('beta.txt')] }]);

  add('pick-folder', [{ fn: 'pickDirectory', args: [win(),
    title('pick-folder')] }],
  () => answer(title('pick-folder'), win('Folder Ä'), 'pick-folder'),
  [{ value: win('Folder Ä') }]);

  // Wine 8 gives a wrong second path for two folders in one choice, and
  // crashes on three; one folder is what works there.
  add('pick-one-of-several-folders', [{ fn: 'pickDirectories', args: [win(),
    title('pick-one-of-several-folders')] }],
  () => answer(title('pick-one-of-several-folders'), win('second folder'),
    'pick-folders'),
  [{ value: [win('second folder')] }]);

  // Accepted as it is: the preset name, with the selected type's extension
  // added (under Wine by the dialog itself).
  add('save-as-is', [{ fn: 'pickSaveFile', args: [TEXT_FILTERS, slashed(),
    'report', title('save-as-is')] }],
  async () => {
    const id = await xdo.waitForWindow(title('save-as-is'));
    await xdo.sync(id);
    await shoot(id, 'save-default-name');
    await xdo.focus(id);
    await xdo.key('Return');
  },
  [{ value: win('report.txt') }]);

  add('save-overwrite', [{ fn: 'pickSaveFile', args: [TEXT_FILTERS, win(),
    'existing.txt', title('save-overwrite')] }],
  async () => {
    const dialog = await xdo.waitForWindow(title('save-overwrite'));
    await xdo.sync(dialog);
    await xdo.focus(dialog);
    await xdo.key('Return');
    // The overwrite prompt is a second window with the dialog's title.
    const ids = await xdo.waitForWindows(title('save-overwrite'), 2);
    const prompt = ids.find((id) => id !== dialog);
    await xdo.sync(prompt);
    await shoot(prompt, 'save-overwrite-prompt');
    await xdo.focus(prompt);
    await xdo.key('y');
  },
  [{ value: win('existing.txt') }]);

  add('missing-default-folder', [{ fn: 'pickFile', args: [[],
    slashed('no such folder', 'deeper'), title('missing-default-folder')] }],
  () => answer(title('missing-default-folder'), win('beta.txt'),
    'missing-default-folder'),
  [{ value: win('beta.txt') }]);

  const labelled = 'Öffnen – Übersicht ✓';
  add('non-ascii-labels', [{ fn: 'pickFile', args: [TEXT_FILTERS, win(),
    `${labelled} ${process.pid}`, 'Übernehmen', 'Abbrechen ✗'] }],
  async () => {
    const id = await xdo.waitForWindow(`${labelled} ${process.pid}`);
    assert.equal(await xdo.windowName(id), `${labelled} ${process.pid}`);
    await xdo.sync(id);
    await shoot(id, 'non-ascii-labels');
    await xdo.focus(id);
    await xdo.key('Escape');
  },
  [{ value: null }]);

  add('non-ascii-name', [{ fn: 'pickFile', args: [[], win(),
    title('non-ascii-name')] }],
  () => answer(title('non-ascii-name'), win('Grüße naïve €.txt'),
    'non-ascii-name'),
  [{ value: win('Grüße naïve €.txt') }]);

  add('spaces-in-name', [{ fn: 'pickFile', args: [[], win(),
    title('spaces-in-name')] }],
  () => answer(title('spaces-in-name'), 'with spaces in name.txt',
    'spaces-in-name'),
  [{ value: win('with spaces in name.txt') }]);

  // Calls in the same tick: their dialogs show at once, one on each
  // thread of node.exe's pool, and each call settles with the answer its
  // own dialog took.
  const atOnce = (id, answers) => {
    const calls = answers.map((answer, i) => ({
      fn: i % 2 === 0 ? 'pickFile' : 'pickFiles',
      title: title(`${id} ${'ABCD'[i]}`),
    }));
    let taken = new Map();
    add(id, calls.map(({ fn, title: t }) => ({ fn, args: [[], win(), t] })),
      async () => {
        // Every dialog shows before the first is answered.
        for (const { title: t } of calls) await xdo.waitForWindow(t);
        await xdo.screenshot('root', `e2e-${id}`);
        taken = await answerStacked(calls.map((c) => c.title), answers);
      },
      () => calls.map(({ fn, title: t }) => outcomeOf(fn, taken.get(t))));
  };
  atOnce('two-at-once', ['beta.txt', 'cancel']);
  atOnce('four-at-once', ['alpha.txt', 'beta.txt', 'cancel', 'existing.txt']);

  // The script's timers keep running while the user takes their time.
  add('event-loop-runs', [{ fn: 'pickDirectory', args: [win(),
    title('event-loop-runs')] }],
  async () => {
    const id = await xdo.waitForWindow(title('event-loop-runs'));
    await sleep(1500);
    await xdo.focus(id);
    await xdo.key('Escape');
  },
  [{ value: null }],
  (done) => assert.ok(done.ticks >= 50,
    `only ${done.ticks} ticks of a 10 ms timer while the dialog was open`));

  // Wrong arguments throw at once and open no dialog.
  add('bad-argument', [
    { fn: 'pickFile', args: [null, win(), title('bad-argument')] },
    { fn: 'pickDirectory', args: [42, title('bad-argument')] },
  ],
  async () => {
    await sleep(1000);
    assert.deepEqual(await xdo.listWindows(title('bad-argument')), []);
  },
  [{ thrown: 'Error' }, { thrown: 'TypeError' }]);

  return list;
}

// Runs the scenarios in one node.exe and checks each as a subtest.
async function runScenarios(t, { exe = NODE_EXE, name, only = null }) {
  const list = scenarios().filter((s) => only === null || only.includes(s.id));
  const planFile = path.join(runDir, `${name}.json`);
  const outcomesFile = path.join(runDir, `${name}.jsonl`);
  const abortFile = path.join(runDir, `${name}.abort`);
  fs.writeFileSync(planFile, JSON.stringify({
    module: toWindowsPath(MODULE),
    abortFile: toWindowsPath(abortFile),
    watchdogMs: 60000 + list.length * 20000,
    scenarios: list.map(({ id, calls }) => ({ id, calls })),
  }));
  const run = session.spawnWine(exe,
    [toWindowsPath(RUNNER), toWindowsPath(planFile), toWindowsPath(outcomesFile)],
    // Wine's own error lines go to the run's stderr file, for the
    // post-mortem of a failed run.
    { name, timeoutMs: 60000 + list.length * 30000,
      env: { WINEDEBUG: '-all,err+all' } });
  const outcomes = followOutcomes(outcomesFile, run.done);

  const loaded = await outcomes.next((e) => e.event === 'loaded');
  assert.deepEqual(loaded.exports, ['pickFile', 'pickFiles', 'pickDirectory',
    'pickDirectories', 'pickSaveFile']);
  for (const scenario of list) {
    await t.test(scenario.id, async () => {
      try {
        await checkScenario(scenario, outcomes, name);
      } catch (error) {
        // What the screen showed, for the post-mortem; then the rest of the
        // run cannot be trusted: end node.exe and its dialogs now, so that
        // the remaining scenarios fail at once.
        await xdo.screenshot('root', `failed-${scenario.id}`).catch(() => {});
        fs.writeFileSync(abortFile, '');
        throw error;
      }
    });
  }
  await outcomes.next((e) => e.event === 'finished');
  const result = await run.done;
  assert.equal(result.code, 0, `node.exe exit code; stderr:\n${result.stderr}`);
  return loaded;
}

// Runs the user's part of a scenario. When every call of the scenario has
// settled and the user is still at it DRIVE_GRACE_MS later, the dialogs the
// user waits for will not come (say, the calls failed at once): stop with
// what the calls settled with instead of waiting out every look-up.
const DRIVE_GRACE_MS = 5000;
async function driveWhileOpen(scenario, doneEvent, settledSoFar, run) {
  let driving = true;
  const drive = scenario.drive().finally(() => { driving = false; });
  const settledFirst = doneEvent.then(() => sleep(DRIVE_GRACE_MS)).then(() => {
    if (driving) {
      throw new Error('every call settled while the user was still ' +
        `waiting for a dialog: ${JSON.stringify(settledSoFar())} (Wine's ` +
        `errors: build/e2e/logs/${run}.err)`);
    }
  }, () => {});
  await Promise.race([drive, settledFirst.then(() => drive)]);
}

// Drives one scenario's dialogs and checks what each call settled with.
async function checkScenario(scenario, outcomes, run) {
  await outcomes.next((e) => e.id === scenario.id && e.event === 'started');
  const settledSoFar = () => outcomes.seen.filter((e) =>
    e.id === scenario.id && 'call' in e).sort((x, y) => x.call - y.call);
  const doneEvent = outcomes.next((e) =>
    e.id === scenario.id && e.event === 'done');
  doneEvent.catch(() => {});  // Awaited below; a failure is reported there.
  await driveWhileOpen(scenario, doneEvent, settledSoFar, run);
  const done = await doneEvent;
  const settled = settledSoFar();
  // Known only once the user has answered, for dialogs answered in an
  // order the user cannot choose.
  const expectations = typeof scenario.expected === 'function'
    ? scenario.expected() : scenario.expected;
  assert.equal(settled.length, expectations.length);
  for (const [i, expected] of expectations.entries()) {
    const got = settled[i];
    if ('thrown' in expected) {
      assert.equal(got.thrown?.name, expected.thrown, `call ${i}`);
    } else if ('error' in expected) {
      assert.equal(got.error?.message, expected.error, `call ${i}`);
    } else {
      assert.ok(!('error' in got), `call ${i}: ${got.error?.message}`);
      assert.deepEqual(got.value, expected.value, `call ${i}`);
    }
  }
  if (scenario.check) scenario.check(done);
}

test('the five functions against Wine\'s dialogs', async (t) => {
  await runScenarios(t, { name: 'dialogs' });
});

// As in Electron's main process, the executable is not named node.exe: the
// module's Node-API imports must still come from it.
test('the module works in a host executable named otherwise', async (t) => {
  const host = path.join(path.dirname(NODE_EXE), 'host-app.exe');
  fs.copyFileSync(NODE_EXE, host);
  const loaded = await runScenarios(t, { exe: host, name: 'host-app',
    only: ['open-bare-name', 'cancel-pickFiles', 'two-at-once'] });
  assert.match(loaded.execPath, /\\host-app\.exe$/);
});

test('the delay-load hook resolves node.exe on Windows itself', async () => {
  const programs = path.join(ROOT, 'build', 'windows', 'programs');
  const result = await session.spawnWine(path.join(programs, 'hook_test.exe'),
    [], { cwd: programs, timeoutMs: 60000 }).done;
  assert.match(result.stdout, /^0 failed$/m, result.stdout);
  assert.doesNotMatch(result.stdout, /^FAILED/m);
  assert.equal(result.code, 0);
  // Every check printed: both states, every name and notification.
  assert.equal(result.stdout.match(/^ok /gm).length, 34);
});
