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
const { followWindows } = require('../../scripts/wine/window-events');
const {
  startRun, checkRun, MODULE, SCENARIO_GUARD_MS,
} = require('./scenario-run');

let session;
let xdo;
let windows;  // every window of the display, as X reports them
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
  windows = await followWindows(session);
});

after(async () => {
  windows?.close();
  if (session) await session.end();
  assert.deepEqual(processesOfPrefix(), [], 'Wine processes left running');
  for (const folder of [dir, runDir]) {
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  }
});

// --- What a user does -------------------------------------------------------
// The user's part of a scenario gets a `scene`: its waits for windows, which
// stop once every call of the scenario has settled (those windows will not
// come), and its lines of the outcomes file (sceneOf).

async function shoot(id, name) {
  await xdo.screenshot(id, `e2e-${name}`);
}

// Waits for the dialog, keeps a picture of it, types into its name box and
// presses Return.
async function answer(scene, title, text, shot) {
  const id = await scene.window(title);
  await xdo.sync(id);
  await shoot(id, shot);
  await xdo.typeIntoNameBox(id, text);
  await xdo.key('Return');
  return id;
}

async function cancel(scene, title, shot) {
  const id = await scene.window(title);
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
// X's; so each answer is clicked where they all are, and the dialog whose
// call then settles is the one that took it. `titles[i]` is the title of
// the scenario's call i. Returns a Map from each dialog's title to its
// answer.
async function answerStacked(scene, titles, answers) {
  const left = new Map(titles.map((title, call) => [call, title]));
  const taken = new Map();
  for (const answer of answers) {
    for (let attempt = 0; ; attempt += 1) {
      if (attempt === 4) throw new Error(`no dialog took ${answer}`);
      const ids = [];
      for (const t of left.values()) ids.push(await scene.window(t));
      for (const id of ids) await xdo.sync(id);
      const place = answer === 'cancel' ? CANCEL_BUTTON : listEntry(answer);
      await xdo.click(ids[0], ...place, answer === 'cancel' ? 1 : 2);
      const call = await callTakingClick(scene, left);
      if (call !== null) {
        taken.set(left.get(call), answer);
        left.delete(call);
        break;
      }
    }
  }
  return taken;
}

// A click can still go astray, say a double click whose two halves reach
// Wine too far apart on a busy machine. A dialog that takes a click closes
// within half a second here; when none of the calls has settled this long
// after the click and every dialog is still there, the click is sent again.
const CLICK_TAKEN_MS = 30000;

// The call (of `left`: call → title) whose dialog took the click just sent,
// or null when none did.
async function callTakingClick(scene, left) {
  const settles = (e) => left.has(e.call);
  const what = `a call of ${[...left.values()].join(', ')} to settle`;
  const quiet = AbortSignal.timeout(CLICK_TAKEN_MS);
  try {
    return (await scene.line(settles, { signal: quiet, what })).call;
  } catch (error) {
    if (!quiet.aborted) throw error;
  }
  for (const title of left.values()) {
    // A dialog on its way out: it took the click.
    if ((await xdo.listWindows(title)).length === 0) {
      return (await scene.line(settles, { what })).call;
    }
  }
  return null;
}

// What a call settles with when its dialog took `answer`.
function outcomeOf(fn, answer) {
  if (answer === 'cancel') return { value: null };
  return { value: fn === 'pickFiles' ? [win(answer)] : win(answer) };
}

// --- The scenarios ----------------------------------------------------------
// Each: the calls node.exe makes in one tick, what the user does (given the
// scene), and what each call must settle with ({ value } or
// { error: message }, or { thrown: name } for a call that throws); `plan`
// adds to what node.exe is told about the scenario.

const title = (id) => `tessaly e2e ${id} ${process.pid}`;

function scenarios() {
  const list = [];
  const add = (id, calls, drive, expected, plan = {}) =>
    list.push({ id, calls, drive, expected, plan });

  add('open-bare-name', [{ fn: 'pickFile', args: [TEXT_FILTERS,
    slashed(), title('open-bare-name')] }],
  // A bare name is looked up in the folder the dialog opened in, so this
  // proves the default folder given with forward slashes was used.
  (scene) => answer(scene, title('open-bare-name'), 'alpha.txt',
    'open-filters'),
  [{ value: win('alpha.txt') }]);

  for (const fn of ['pickFile', 'pickFiles', 'pickDirectory',
    'pickDirectories', 'pickSaveFile']) {
    const id = `cancel-${fn}`;
    const files = !fn.startsWith('pickDirector');
    const args = fn === 'pickSaveFile'
      ? [TEXT_FILTERS, slashed(), 'name', title(id)]
      : files ? [TEXT_FILTERS, slashed(), title(id)] : [slashed(), title(id)];
    add(id, [{ fn, args }], (scene) => cancel(scene, title(id), id),
      [{ value: null }]);
  }

  add('open-two-files', [{ fn: 'pickFiles', args: [[], win(),
    title('open-two-files')] }],
  (scene) => answer(scene, title('open-two-files'), '"alpha.txt" "beta.txt"',
    'open-two-files'),
  [{ value: [win('alpha.txt'), win('beta.txt')] }]);

  add('pick-folder', [{ fn: 'pickDirectory', args: [win(),
    title('pick-folder')] }],
  (scene) => answer(scene, title('pick-folder'), win('Folder Ä'),
    'pick-folder'),
  [{ value: win('Folder Ä') }]);

  // Wine 8 gives a wrong second path for two folders in one choice, and
  // crashes on three; one folder is what works there.
  add('pick-one-of-several-folders', [{ fn: 'pickDirectories', args: [win(),
    title('pick-one-of-several-folders')] }],
  (scene) => answer(scene, title('pick-one-of-several-folders'),
    win('second folder'), 'pick-folders'),
  [{ value: [win('second folder')] }]);

  // Accepted as it is: the preset name, with the selected type's extension
  // added (under Wine by the dialog itself).
  add('save-as-is', [{ fn: 'pickSaveFile', args: [TEXT_FILTERS, slashed(),
    'report', title('save-as-is')] }],
  async (scene) => {
    const id = await scene.window(title('save-as-is'));
    await xdo.sync(id);
    await shoot(id, 'save-default-name');
    await xdo.focus(id);
    await xdo.key('Return');
  },
  [{ value: win('report.txt') }]);

  add('save-overwrite', [{ fn: 'pickSaveFile', args: [TEXT_FILTERS, win(),
    'existing.txt', title('save-overwrite')] }],
  async (scene) => {
    const dialog = await scene.window(title('save-overwrite'));
    await xdo.sync(dialog);
    await xdo.focus(dialog);
    await xdo.key('Return');
    // The overwrite prompt is a second window with the dialog's title.
    const ids = await scene.windows(title('save-overwrite'), 2);
    const prompt = ids.find((id) => id !== dialog);
    await xdo.sync(prompt);
    await shoot(prompt, 'save-overwrite-prompt');
    await xdo.focus(prompt);
    await xdo.key('y');
  },
  [{ value: win('existing.txt') }]);

  add('missing-default-folder', [{ fn: 'pickFile', args: [[],
    slashed('no such folder', 'deeper'), title('missing-default-folder')] }],
  (scene) => answer(scene, title('missing-default-folder'), win('beta.txt'),
    'missing-default-folder'),
  [{ value: win('beta.txt') }]);

  const labelled = 'Öffnen – Übersicht ✓';
  add('non-ascii-labels', [{ fn: 'pickFile', args: [TEXT_FILTERS, win(),
    `${labelled} ${process.pid}`, 'Übernehmen', 'Abbrechen ✗'] }],
  async (scene) => {
    const id = await scene.window(`${labelled} ${process.pid}`);
    assert.equal(await xdo.windowName(id), `${labelled} ${process.pid}`);
    await xdo.sync(id);
    await shoot(id, 'non-ascii-labels');
    await xdo.focus(id);
    await xdo.key('Escape');
  },
  [{ value: null }]);

  add('non-ascii-name', [{ fn: 'pickFile', args: [[], win(),
    title('non-ascii-name')] }],
  (scene) => answer(scene, title('non-ascii-name'), win('Grüße naïve €.txt'),
    'non-ascii-name'),
  [{ value: win('Grüße naïve €.txt') }]);

  add('spaces-in-name', [{ fn: 'pickFile', args: [[], win(),
    title('spaces-in-name')] }],
  (scene) => answer(scene, title('spaces-in-name'), 'with spaces in name.txt',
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
      async (scene) => {
        // Every dialog shows before the first is answered.
        for (const { title: t } of calls) await scene.window(t);
        await xdo.screenshot('root', `e2e-${id}`);
        taken = await answerStacked(scene, calls.map((c) => c.title),
          answers);
      },
      () => calls.map(({ fn, title: t }) => outcomeOf(fn, taken.get(t))));
  };
  atOnce('two-at-once', ['beta.txt', 'cancel']);
  atOnce('four-at-once', ['alpha.txt', 'beta.txt', 'cancel', 'existing.txt']);

  // The script's timers keep running while the user takes their time: the
  // dialog stays open until node.exe has written that its 10 ms timer ticked
  // 50 more times after the dialog showed.
  add('event-loop-runs', [{ fn: 'pickDirectory', args: [win(),
    title('event-loop-runs')] }],
  async (scene) => {
    const id = await scene.window(title('event-loop-runs'));
    const ticking = (e) => e.event === 'ticks';
    const shown = scene.latest(ticking)?.ticks ?? 0;
    await scene.line((e) => ticking(e) && e.ticks >= shown + 50,
      { what: `tick ${shown + 50} of the timer` });
    await xdo.focus(id);
    await xdo.key('Escape');
  },
  [{ value: null }], { tickLines: 10 });

  // Wrong arguments throw at once and open no dialog. A third call, made
  // after them, opens one, which the user cancels. No window with their
  // title is ever seen, checked against every window X reported until the
  // third has gone, and again once the whole run is over (a job of theirs
  // may run on another of the pool's threads, in any order).
  add('bad-argument', [
    { fn: 'pickFile', args: [null, win(), title('bad-argument')] },
    { fn: 'pickDirectory', args: [42, title('bad-argument')] },
    { fn: 'pickDirectory', args: [win(), title('bad-argument after')] },
  ],
  async (scene) => {
    const id = await scene.window(title('bad-argument after'));
    await xdo.sync(id);
    await xdo.focus(id);
    await xdo.key('Escape');
    await xdo.waitForNoWindow(title('bad-argument after'));
    await windows.sync();
    assert.deepEqual(windows.everShown(title('bad-argument')), []);
  },
  [{ thrown: 'Error' }, { thrown: 'TypeError' }, { value: null }]);

  return list;
}

// Runs the scenarios in one node.exe and checks each as a subtest.
async function runScenarios(t, { exe, name, only = null }) {
  const list = scenarios().filter((s) => only === null || only.includes(s.id));
  const run = startRun(session, runDir, name,
    list.map(({ id, calls, plan }) => ({ id, calls, ...plan })), { exe });
  const loaded = await run.outcomes.next((e) => e.event === 'loaded',
    { what: 'loading of the module' });
  assert.deepEqual(loaded.exports, ['pickFile', 'pickFiles', 'pickDirectory',
    'pickDirectories', 'pickSaveFile', 'showMessageBox']);
  await checkRun(t, run, xdo, list,
    (scenario) => checkScenario(scenario, run.outcomes, name));
  return loaded;
}

// What the user's part of a scenario waits on. A window waited for once
// every call of the scenario has settled will not come (say, the calls
// failed at once), nor one waited for once node.exe has ended: `over`
// aborts those waits then.
function sceneOf(scenario, outcomes, over) {
  const own = (predicate) => (e) => e.id === scenario.id && predicate(e);
  return {
    window: (title) => xdo.waitForWindow(title, { signal: over }),
    windows: (title, count) =>
      xdo.waitForWindows(title, count, { signal: over }),
    // The first line of the scenario that matches, once it is written.
    line: (predicate, options) => outcomes.next(own(predicate), options),
    // The last line of the scenario written so far that matches, if any.
    latest: (predicate) => outcomes.latest(own(predicate)),
  };
}

// Drives one scenario's dialogs and checks what each call settled with.
async function checkScenario(scenario, outcomes, run) {
  await outcomes.next((e) => e.id === scenario.id && e.event === 'started',
    { what: `start of ${scenario.id}` });
  const settledSoFar = () => outcomes.seen.filter((e) =>
    e.id === scenario.id && 'call' in e).sort((x, y) => x.call - y.call);
  // Awaited through the whole of the user's part, whose waits have guards
  // of their own.
  const doneEvent = outcomes.next((e) =>
    e.id === scenario.id && e.event === 'done',
  { timeoutMs: SCENARIO_GUARD_MS, what: `end of ${scenario.id}` });
  const over = new AbortController();
  doneEvent.then(() => over.abort(new Error('every call settled while the ' +
    `user was still waiting for a dialog: ${JSON.stringify(settledSoFar())} ` +
    `(Wine's errors: build/e2e/logs/${run}.err)`)),
  (error) => over.abort(error));
  await scenario.drive(sceneOf(scenario, outcomes, over.signal));
  await doneEvent;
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
}

test('the five functions against Wine\'s dialogs', async (t) => {
  await runScenarios(t, { name: 'dialogs' });
  assert.deepEqual(windows.everShown(title('bad-argument')), [],
    'a call with wrong arguments showed a dialog');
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
    [], { cwd: programs }).done;
  assert.match(result.stdout, /^0 failed$/m, result.stdout);
  assert.doesNotMatch(result.stdout, /^FAILED/m);
  assert.equal(result.code, 0);
  // Every check printed: both states, every name and notification.
  assert.equal(result.stdout.match(/^ok /gm).length, 34);
});
