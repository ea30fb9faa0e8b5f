'use strict';
// The zenity provider with the real zenity (3.44 here, GTK 3's file
// chooser) on a private Xvfb display and a bus without a portal, each
// dialog answered like a user with xdotool: the five functions choose and
// cancel, the title as X shows it, several files and folders with awkward
// names in one choice, the question before replacing a file, and the object
// form of the further settings.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startSession } = require('../../../scripts/portal/portal-session');
const { followWindows } = require('../../../scripts/wine/window-events');
const { tessaly, callWithOptions } = require('../helpers');
const { guarded, settledSignal } = require('../../../scripts/guard');
const { useZenityDesktop, ZenityUser } = require('./cli-helpers');

let session;
let restore;
let user;
let windows;
let files;
let scenario = 0;

// Names that a separator or a line-based answer could break.
const AWKWARD = ['a b.txt', 'new\nline.txt', 'pi|pe.txt', 'ünï.txt',
  ' -lead'];

before(async () => {
  session = await startSession({ display: true, name: 'zenity' });
  restore = useZenityDesktop(session);
  user = new ZenityUser(session);
  windows = await followWindows(session);
  files = path.join(session.dir, 'files é');
  for (const dir of ['Fotos été', 'two words', 'saves', 'awkward',
    'folders']) {
    fs.mkdirSync(path.join(files, dir), { recursive: true });
  }
  for (const file of ['my café.png', 'notes.txt', 'saves/exists.txt']) {
    fs.writeFileSync(path.join(files, file), `${file}\n`);
  }
  for (const name of AWKWARD) {
    fs.writeFileSync(path.join(files, 'awkward', name), '');
    fs.mkdirSync(path.join(files, 'folders', name));
  }
});

after(async () => {
  if (windows) windows.close();
  if (restore) restore();
  if (session) await session.end();
});

const title = (what) => `${what} #${++scenario}`;

// Starts a call, waits for its dialog, answers it; resolves with the value
// once the dialog's window has gone.
async function answered(start, answer, what) {
  const name = title(what);
  const promise = start(name);
  // Ends the wait with why, should the call fail before its window shows.
  const shown = await windows.waitForShown(name,
    { signal: settledSignal(promise) });
  const id = await user.waitForDialog(name);
  await answer(id);
  const value = await guarded('the call to settle', promise);
  await windows.waitForGone(shown);
  return value;
}

test('the five functions choose', async () => {
  const photo = path.join(files, 'my café.png');
  const folder = path.join(files, 'Fotos été');
  const images = [{ name: 'Images', extensions: 'png,jpg' }];
  assert.equal(await answered((t) => tessaly.pickFile(images, undefined, t),
    (id) => user.choosePath(id, photo), 'one file'), photo);
  assert.deepEqual(await answered((t) => tessaly.pickFiles([], files, t),
    (id) => user.choosePath(id, path.join(files, 'notes.txt')), 'files'),
  [path.join(files, 'notes.txt')]);
  assert.equal(await answered((t) => tessaly.pickDirectory(undefined, t),
    (id) => user.choosePath(id, folder), 'one folder'), folder);
  assert.deepEqual(await answered((t) => tessaly.pickDirectories(files, t),
    (id) => user.choosePath(id, path.join(files, 'two words')), 'folders'),
  [path.join(files, 'two words')]);
  const saves = path.join(files, 'saves');
  assert.equal(await answered((t) => tessaly.pickSaveFile([], saves,
    'report 1.csv', t), (id) => user.accept(id), 'save as is'),
  path.join(saves, 'report 1.csv'));
  assert.equal(await answered((t) => tessaly.pickSaveFile(
    [{ name: 'Text', extensions: 'txt' }], saves, 'draft', t),
  (id) => user.typeSaveName(id, 'naïve résumé.txt'), 'save typed'),
  path.join(saves, 'naïve résumé.txt'));
});

test('the five functions cancel, with Escape and with the Cancel button',
  async () => {
    const starts = [
      (t) => tessaly.pickFile([], undefined, t),
      (t) => tessaly.pickFiles([], undefined, t),
      (t) => tessaly.pickDirectory(undefined, t),
      (t) => tessaly.pickDirectories(undefined, t),
      (t) => tessaly.pickSaveFile([], undefined, 'x.txt', t),
    ];
    for (const start of starts) {
      for (const button of [false, true]) {
        assert.equal(await answered(start, (id) => user.cancel(id,
          { button }), button ? 'cancel button' : 'escape'), null);
      }
    }
  });

test('the title is the window title X shows', async () => {
  const name = title('Élan ✓ — «zenity» | -x');
  const promise = tessaly.pickFile([], undefined, name);
  const shown = await windows.waitForShown(name,
    { signal: settledSignal(promise) });
  assert.equal(shown.name, name);
  await user.cancel(await user.waitForDialog(name));
  assert.equal(await guarded('the call', promise), null);
  await windows.waitForGone(shown);
});

test('several files and several folders with awkward names in one choice',
  async () => {
    const sorted = (list) => [...list].sort();
    const awkward = path.join(files, 'awkward');
    assert.deepEqual(sorted(await answered((t) => tessaly.pickFiles([],
      awkward, t), (id) => user.chooseAll(id), 'awkward files')),
    sorted(AWKWARD.map((name) => path.join(awkward, name))));
    const folders = path.join(files, 'folders');
    assert.deepEqual(sorted(await answered((t) => tessaly.pickDirectories(
      folders, t), (id) => user.chooseAll(id), 'awkward folders')),
    sorted(AWKWARD.map((name) => path.join(folders, name))));
  });

test('save asks before replacing a file, and the answer decides',
  async () => {
    const saves = path.join(files, 'saves');
    const existing = path.join(saves, 'exists.txt');
    assert.equal(await answered((t) => tessaly.pickSaveFile([], saves,
      'exists.txt', t), async (id) => {
      await user.accept(id);
      await user.accept(await user.waitForQuestion(id));
    }, 'replace'), existing);
    // Declined, the dialog stays; its cancel then gives null.
    assert.equal(await answered((t) => tessaly.pickSaveFile([], saves,
      'exists.txt', t), async (id) => {
      await user.accept(id);
      const question = await user.waitForQuestion(id);
      await windows.sync();
      const asked = windows.showings.find((s) => s.id === Number(question) &&
        s.goneAt === null);
      await user._finalKeys(question, 'Escape');
      await windows.waitForGone(asked);
      await user.cancel(id);
    }, 'keep'), null);
    assert.equal(fs.readFileSync(existing, 'utf8'), 'saves/exists.txt\n');
  });

test('the object form: the chosen path, no filter told, the choices at ' +
  'their initial values', async () => {
  const photo = path.join(files, 'my café.png');
  const filters = [{ name: 'Text', extensions: 'txt' },
    { name: 'Images', extensions: 'png,jpg' }];
  const choices = [{ id: 'strip', label: 'Strip metadata', value: true },
    { id: 'size', label: 'Size', value: 'large', values: [
      { id: 'small', label: 'Small' }, { id: 'large', label: 'Large' }] }];
  assert.deepEqual(await answered((t) => callWithOptions('pickFile',
    { filterIndex: 1, choices, showHidden: true, rememberAs: 'photos' },
    [filters, undefined, t]), (id) => user.choosePath(id, photo),
  'object form'), { path: photo, filterIndex: null,
    choices: { strip: true, size: 'large' } });
});
