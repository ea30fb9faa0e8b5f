'use strict';
// The Linux module's own GTK chooser, with the real GTK 3 on a private Xvfb
// and no desktop portal (TESSALY_LINUX_DIALOG=gtk), each dialog answered
// like a user with xdotool: what the behaviour table
// (test/linux/behaviour) does not cover. What each dialog was given is read
// back from its widgets (the chooser's report, its test seam) and, for its
// owner, from X itself. Every wait follows a window, a report or a promise;
// the deadlines only guard against a hang.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { guarded, settledSignal } = require('../../../scripts/guard');
const { callWithOptions } = require('../helpers');
const {
  startGtkSession, waitForReport, selectAll, XReader,
} = require('./gtk-helpers');

let gtk;
let user;
let x;
let files;
let scenario = 0;

before(async () => {
  gtk = await startGtkSession('gtk-dialogs');
  user = new GtkUser(gtk.toolSession, { windowClass: 'tessaly-gtk-chooser' });
  x = await XReader.open(gtk.session);
  files = path.join(gtk.session.dir, 'files é');
  for (const dir of ['pictures', 'folders/one', 'folders/two words',
    'saves']) {
    fs.mkdirSync(path.join(files, dir), { recursive: true });
  }
  for (const file of ['pictures/CAT.PNG', 'pictures/dog.png',
    'pictures/notes.txt', 'saves/exists.txt']) {
    fs.writeFileSync(path.join(files, file), `${file}\n`);
  }
});

after(async () => {
  if (x) x.close();
  if (gtk) await gtk.end();
});

// A unique title per scenario, so that a window is never taken for another.
const title = (what) => `${what} #${++scenario}`;

// A call of `name` with the `leading` arguments, TITLE standing for the
// title, and a signal that ends its dialog when a test fails.
const TITLE = Symbol('title');
const call = (name, ...leading) => (t, signal) => callWithOptions(name,
  { signal }, leading.map((arg) => (arg === TITLE ? t : arg)));

// Starts a call, waits for its dialog, answers it; resolves with the value.
// A dialog that is still open when this fails is closed.
async function answered(start, answer, what) {
  const name = title(what);
  const controller = new AbortController();
  const promise = start(name, controller.signal);
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  try {
    const id = await user.waitForDialog(name,
      { signal: settledSignal(promise) });
    await answer(id, name);
    const value = await guarded('the call to settle', promise);
    await user.waitUntilGone(name);
    return value;
  } finally {
    if (!settled) controller.abort();
  }
}

test('several files (a filter matching either case), several folders, a ' +
  'typed name to save', async () => {
  // The filter shows CAT.PNG and dog.png, not notes.txt: select all takes
  // those two. The button is pressed by the mnemonic of GTK's own label
  // (a label of the caller's shows as given, without one).
  const pictures = path.join(files, 'pictures');
  const images = ['CAT.PNG', 'dog.png'].map((f) => path.join(pictures, f));
  let report = gtk.nextReport();
  const several = await answered(call('pickFiles',
    [{ name: 'Images', extensions: 'png' }], pictures, TITLE), async (id) => {
    await selectAll(user, id, report, images);
    await user.xdo.key('alt+o');
  }, 'several files');
  assert.deepEqual([...several].sort(), images);

  const parent = path.join(files, 'folders');
  const folders = ['one', 'two words'].map((f) => path.join(parent, f));
  report = gtk.nextReport();
  const chosenFolders = await answered(call('pickDirectories', parent, TITLE),
    async (id) => {
      await selectAll(user, id, report, folders);
      await user.xdo.key('alt+s');
    }, 'several folders');
  assert.deepEqual([...chosenFolders].sort(), folders);

  const saves = path.join(files, 'saves');
  assert.equal(await answered(call('pickSaveFile',
    [{ name: 'Text', extensions: 'txt' }], saves, 'draft', TITLE),
  (id) => user.typeSaveName(id, 'naïve résumé.txt'), 'save typed'),
  path.join(saves, 'naïve résumé.txt'));
});

test('the save dialog asks before replacing a file', async () => {
  const saves = path.join(files, 'saves');
  const existing = path.join(saves, 'exists.txt');
  // Replace: the path confirmed.
  assert.equal(await answered(call('pickSaveFile', [], saves, 'exists.txt',
    TITLE), async (id) => {
    await user.accept(id);
    await user.accept(await user.waitForQuestion(id));
  }, 'replace'), existing);
  // Not replaced: back in the dialog, which is then cancelled.
  assert.equal(await answered(call('pickSaveFile', [], saves, 'exists.txt',
    TITLE), async (id) => {
    await user.accept(id);
    const question = await user.waitForQuestion(id);
    await user.xdo.focus(question);
    await user.xdo.key('Escape');
    await user.xdo.sync(id);
    await user.cancel(id);
  }, 'keep'), null);
});

test('Escape and the Cancel button both fulfil with null', async () => {
  const starts = [
    call('pickFile', [], undefined, TITLE),
    call('pickFiles', [], undefined, TITLE),
    call('pickDirectory', undefined, TITLE),
    call('pickDirectories', undefined, TITLE),
    call('pickSaveFile', [], undefined, 'x.txt', TITLE),
  ];
  for (const start of starts) {
    for (const button of [false, true]) {
      assert.equal(await answered(start, (id) => user.cancel(id, { button }),
        button ? 'cancel button' : 'escape'), null);
    }
  }
});

// Starts a call, hands its dialog's report, window id and title to
// `inspect`, then cancels it.
async function inspected(start, what, inspect) {
  const report = gtk.nextReport();
  const value = await answered(start, async (id, name) => {
    await inspect(await waitForReport(report), Number(id), name);
    await user.cancel(id);
  }, what);
  assert.equal(value, null, what);
}

test('owner: the dialog is transient for and modal to the window, as X ' +
  'holds it', async () => {
  const ownerName = title('owner window');
  const owner = x.x.createWindow(ownerName);
  await gtk.windows.waitForShown(ownerName);
  const handle = Buffer.alloc(8);
  handle.writeBigUInt64LE(BigInt(owner));
  // A window that was there and is no longer: no owner at all.
  const gone = x.x.createWindow(title('gone window'));
  x.x.destroyWindow(gone);
  const cases = [
    // [function, its leading arguments, owner, its id in the report and X]
    ['pickFile', [[], undefined, TITLE], BigInt(owner), owner],
    ['pickFiles', [[], undefined, TITLE], handle, owner],
    ['pickDirectory', [undefined, TITLE], BigInt(owner), owner],
    ['pickDirectories', [undefined, TITLE], BigInt(owner), owner],
    ['pickSaveFile', [[], undefined, undefined, TITLE], BigInt(owner), owner],
    ['pickFile', [[], undefined, TITLE], BigInt(gone), null],
    // A window identifier: its X11 id; a Wayland handle names nothing on X.
    ['pickSaveFile', [[], undefined, undefined, TITLE],
      `x11:${owner.toString(16).toUpperCase()}`, owner],
    ['pickDirectory', [undefined, TITLE], `x11:${owner.toString(16)}`, owner],
    ['pickFile', [[], undefined, TITLE], 'wayland:0f1e2d3c', null],
  ];
  try {
    for (const [name, leading, ownerOption, expected] of cases) {
      const what = `${name} owned by ${expected}`;
      const start = (t, signal) => callWithOptions(name,
        { owner: ownerOption, signal },
        leading.map((arg) => (arg === TITLE ? t : arg)));
      await inspected(start, what, async (shown, id) => {
        assert.equal(shown.transient_for, expected, what);
        assert.equal(shown.modal, expected !== null, what);
        assert.equal(await x.transientFor(id), expected, what);
        assert.equal(await x.isModal(id), expected !== null, what);
      });
    }
  } finally {
    x.x.destroyWindow(owner);
  }
});
