'use strict';
// Proves the end-to-end harness with a native Windows program of ours and
// the Windows node.exe, before the module itself takes part:
//   node --test test/e2e/harness.test.js
// Needs Wine, Xvfb and xdotool (scripts/setup-system.sh) and node.exe
// (scripts/fetch-node-win.sh); without them it fails, it never skips.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, processesOfPrefix, isAlive, ROOT, E2E_DIR,
} = require('../../scripts/wine/wine-session');
const { createXdo, chunksForKeycodes, FREE_KEYCODES } = require('../../scripts/wine/xdo');

// Built by the windows preset (npm run build:windows).
const NATIVE_EXE = path.join(ROOT, 'build', 'windows', 'programs',
  'native_dialog.exe');
// Name and title with more distinct non-ASCII characters than there are free
// keycodes, so that typing them needs a remap in the middle.
const FILE_NAME = 'Grüße naïve €ø жя.txt';
const TITLE_TAG = 'Öffnen ✓';

let session;
let xdo;
let tmpDir;
let titleCount = 0;

// Unique per scenario: the window is found by its exact title.
const uniqueTitle = (what) =>
  `harness ${what} ${process.pid}-${++titleCount} ${TITLE_TAG}`;

function pinnedNodeVersion() {
  const script = fs.readFileSync(
    path.join(ROOT, 'scripts', 'fetch-node-win.sh'), 'utf8');
  return script.match(/^fetch (\S+) node-win$/m)[1];
}

// Width and height from a PNG's IHDR chunk.
function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.subarray(0, 8).toString('hex'), '89504e470d0a1a0a',
    `${file} is not a PNG`);
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

before(async () => {
  assert.ok(fs.existsSync(NATIVE_EXE),
    `${NATIVE_EXE} is missing: run npm run build:windows`);
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  tmpDir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'harness-'));
  session = await startSession({ log: (text) => console.log(`# ${text}`) });
  xdo = createXdo(session);
});

after(async () => {
  if (tmpDir) fs.rmSync(tmpDir, { recursive: true, force: true });
  if (!session) return;
  await session.end();
  // Nothing of the session may outlive it.
  assert.equal(isAlive(session.xvfbPid), false, 'Xvfb still running');
  assert.equal(isAlive(session.wineserverPid), false,
    'wineserver still running');
  assert.deepEqual(processesOfPrefix(), [], 'Wine processes left running');
  assert.equal(fs.existsSync(`/tmp/.X${session.display.slice(1)}-lock`),
    false, 'Xvfb lock file left behind');
});

// Starts native_dialog.exe with a unique title; returns what a scenario
// needs to drive and check it.
async function openNativeDialog(what) {
  const title = uniqueTitle(what);
  const outcomeFile = path.join(tmpDir, `${what}.outcome`);
  const run = session.spawnWine(NATIVE_EXE,
    [title, toWindowsPath(outcomeFile)]);
  // A program that has ended shows no window any more.
  const ended = new AbortController();
  run.done.then((result) => ended.abort(new Error(
    `native_dialog.exe ended (${result.code}) before its window showed; ` +
    `stderr:\n${result.stderr}`)), (error) => ended.abort(error));
  const id = await xdo.waitForWindow(title, { signal: ended.signal });
  assert.equal(await xdo.windowName(id), title);
  return { title, id, run, outcomeFile };
}

test('typing a full Z: path and Return gives that path', async () => {
  const file = path.join(tmpDir, FILE_NAME);
  fs.writeFileSync(file, 'chosen\n');
  const expected = toWindowsPath(file);
  assert.match(expected, /^Z:\\.*\\Grüße naïve €ø жя\.txt$/);
  assert.ok(chunksForKeycodes(expected, FREE_KEYCODES.length).length > 1,
    'the name must need a keymap change while it is typed');

  const dialog = await openNativeDialog('open');
  await xdo.typeIntoNameBox(dialog.id, expected);
  const shot = await xdo.screenshot(dialog.id, 'harness-open-typed');
  const { width, height } = await xdo.geometry(dialog.id);
  assert.deepEqual(pngSize(shot), { width, height });
  await xdo.screenshot('root', 'harness-open-root');
  await xdo.key('Return');

  const result = await dialog.run.done;
  assert.equal(result.code, 0, `exit code; stderr:\n${result.stderr}`);
  assert.equal(fs.readFileSync(dialog.outcomeFile, 'utf8'), expected);
  await xdo.waitForNoWindow(dialog.title);
});

test('Escape cancels the dialog', async () => {
  const dialog = await openNativeDialog('cancel');
  await xdo.focus(dialog.id);
  await xdo.key('Escape');

  const result = await dialog.run.done;
  assert.equal(result.code, 0, `exit code; stderr:\n${result.stderr}`);
  assert.equal(fs.readFileSync(dialog.outcomeFile, 'utf8'), 'cancelled');
  await xdo.waitForNoWindow(dialog.title);
});

// Wine sends keys to its active window, not to X's focus: focusing a
// dialog must make it the active one, as a window manager would (Xvfb has
// none), or an Escape meant for it goes to the dialog shown after it.
test('Escape cancels the dialog focused, not the one shown after it',
  async () => {
    const first = await openNativeDialog('first');
    const second = await openNativeDialog('second');
    await xdo.sync(second.id);
    await xdo.focus(first.id);
    await xdo.key('Escape');
    const ended = await Promise.race([first, second].map((dialog) =>
      dialog.run.done.then(() => dialog.title)));
    assert.equal(ended, first.title, 'the Escape went to another dialog');
    assert.equal(fs.readFileSync(first.outcomeFile, 'utf8'), 'cancelled');
    assert.deepEqual(await xdo.listWindows(second.title), [second.id]);

    await xdo.focus(second.id);
    await xdo.key('Escape');
    assert.equal((await second.run.done).code, 0);
    assert.equal(fs.readFileSync(second.outcomeFile, 'utf8'), 'cancelled');
  });

test('node.exe runs a script under Wine with its output in files', async () => {
  const script = path.join(tmpDir, 'versions.js');
  const outcomeFile = path.join(tmpDir, 'versions.json');
  fs.writeFileSync(script, [
    "const fs = require('fs');",
    'fs.writeFileSync(process.argv[2], JSON.stringify({',
    '  node: process.versions.node, platform: process.platform }));',
    "console.log('stdout from node.exe');",
    "console.error('stderr from node.exe');",
    '',
  ].join('\n'));

  const result = await session.runNode(script, [toWindowsPath(outcomeFile)])
    .done;
  assert.equal(result.code, 0, `exit code; stderr:\n${result.stderr}`);
  assert.deepEqual(JSON.parse(fs.readFileSync(outcomeFile, 'utf8')),
    { node: pinnedNodeVersion(), platform: 'win32' });
  assert.equal(result.stdout.trim(), 'stdout from node.exe');
  assert.equal(result.stderr.trim(), 'stderr from node.exe');
});
