'use strict';
// The backend's extras against Wine's real dialogs: extras_test.exe
// (test/e2e/extras/extras_test.cc, built by the windows preset) shows
// dialogs with PKR_UseExtras; this side answers them like a user with
// xdotool and checks what each call gave back.
//
// Wine 8 draws the custom controls in one row above the file name box of
// its 778x515 dialog, as child windows that X does not see: the check box
// "Read-only" at (114, 440), the list's combo box at (437, 440) with its
// group's label "Encoding" left of it; the file-type combo box is at (681,
// 469) and the name box at (432, 468). They are clicked there, as a user
// would.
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
  'extras_test.exe');
// A run shows at most three dialogs, each answered at once.
const PROGRAM_GUARD_MS = 6 * 60 * 1000;

const CHECK_BOX = [114, 440];
const LIST = [437, 440];
const FILE_TYPES = [681, 469];
const NAME_BOX = [432, 468];

let session;
let xdo;
let windows;  // every window of the display, as X reports them
let dir;  // the runs' events, and folders a (with files) and b
let runs = 0;

before(async () => {
  assert.ok(fs.existsSync(PROGRAM),
    `${PROGRAM} is missing: run npm run build:windows`);
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  dir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'extras-'));
  for (const folder of ['a', 'b']) fs.mkdirSync(path.join(dir, folder));
  for (const name of ['existing.txt', 'one.txt', 'two.csv']) {
    fs.writeFileSync(path.join(dir, 'a', name), `${name}\n`);
  }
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

const inA = (name) => toWindowsPath(path.join(dir, 'a', name));
const inB = (name) => toWindowsPath(path.join(dir, 'b', name));

// Starts one scenario with a title of its own; `results()` gives its result
// lines once it has said it finished and exited with 0.
function startScenario(scenario) {
  const id = ++runs;
  const title = `tessaly extras ${scenario} ${process.pid}-${id}`;
  const eventsFile = path.join(dir, `${id}.jsonl`);
  const run = session.spawnWine(PROGRAM, [scenario, title,
    toWindowsPath(eventsFile), toWindowsPath(path.join(dir, 'a')),
    toWindowsPath(path.join(dir, 'b'))],
  { name: `extras-${scenario}-${id}`, timeoutMs: PROGRAM_GUARD_MS });
  const events = followOutcomes(eventsFile, run.done);
  async function results() {
    await events.next((e) => e.event === 'finished',
      { timeoutMs: PROGRAM_GUARD_MS, what: 'end of the run' });
    const result = await run.done;
    assert.equal(result.code, 0, `exit code; stderr:\n${result.stderr}`);
    return events.seen.filter((e) => e.event === 'result')
      .map(({ event, title: t, ...rest }) => rest);
  }
  return { title, results };
}

async function dialog(title) {
  const id = await xdo.waitForWindow(title);
  await xdo.sync(id);
  return id;
}

// Clicks into the name box (the keyboard focus may be on a control the
// user changed), types the name and accepts.
async function acceptName(id, name) {
  await xdo.click(id, ...NAME_BOX);
  await xdo.typeIntoNameBox(id, name);
  await xdo.key('Return');
}

// Opens a combo box with a click and moves its selection up by one.
async function selectAbove(id, point) {
  await xdo.click(id, ...point);
  await xdo.sync(id);
  await xdo.key('Up');
  await xdo.key('Return');
  await xdo.sync(id);
}

test('the filter given first and the check box and list as set up come back',
  async () => {
    const started = startScenario('choices');
    const id = await dialog(started.title);
    await acceptName(id, 'two.csv');
    assert.deepEqual(await started.results(), [{
      result: 'Chosen', path: inA('two.csv'), error: '',
      filterIndex: 1, choices: [1, 1],
    }]);
  });

test('the user changing the filter, the check box and the list changes ' +
  'what comes back', async () => {
  const started = startScenario('choices');
  const id = await dialog(started.title);
  await xdo.click(id, ...CHECK_BOX);
  await selectAbove(id, FILE_TYPES);  // Data -> Text
  await selectAbove(id, LIST);  // Latin-1 -> UTF-8
  await acceptName(id, 'one.txt');
  assert.deepEqual(await started.results(), [{
    result: 'Chosen', path: inA('one.txt'), error: '',
    filterIndex: 0, choices: [0, 0],
  }]);
});

test('with the overwrite question off an existing file is taken with no ' +
  'question', async () => {
  const started = startScenario('no-prompt');
  const id = await dialog(started.title);
  await acceptName(id, 'existing.txt');
  assert.deepEqual(await started.results(), [{
    result: 'Chosen', path: inA('existing.txt'), error: '',
    filterIndex: 0, choices: [],
  }]);
  // The question would be a second window with the dialog's title.
  assert.equal(windows.everShown(started.title).length, 1);
});

// Wine 8 takes SetClientGuid (S_OK) and ignores it: measured here, a second
// dialog under the same name opens in its default folder, not in the one
// chosen under that name before. The stand-in carries the remembering
// (test/unit/extras_test.cc, RememberAsNamesTheDialogAndBringsBackItsFolder);
// this checks that Wine's Shell accepts the GUID and that the calls succeed.
// Should Wine start to honour it, the second path here is in b and this test
// says so.
test('rememberAs: Wine accepts the client GUID and ignores it', async () => {
  const started = startScenario('remember');
  await acceptName(await dialog(`${started.title} 1`), inB('first.txt'));
  await acceptName(await dialog(`${started.title} 2`), 'second.txt');
  await acceptName(await dialog(`${started.title} 3`), 'third.txt');
  assert.deepEqual((await started.results()).map((r) => [r.result, r.path]), [
    ['Chosen', inB('first.txt')],
    ['Chosen', inA('second.txt')],  // Windows: inB('second.txt')
    ['Chosen', inA('third.txt')],
  ]);
});
