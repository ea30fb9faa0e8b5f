'use strict';
// The Linux module against the real desktop portal (xdg-desktop-portal with
// its GTK backend) on a private bus and a private Xvfb, each dialog answered
// like a user with xdotool. Every scenario waits for the dialog's window and
// for the promise; the deadlines only guard against a hang.
//
// Several files or folders in one choice are not picked here: the GTK list's
// selection could not be driven reliably from the keyboard (the stand-in
// portal's tests cover several URIs in one answer).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startSession } = require('../../../scripts/portal/portal-session');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { followWindows } = require('../../../scripts/wine/window-events');
const { now } = require('../../../scripts/wine/x11');
const { XReader } = require('../gtk/gtk-helpers');
const {
  tessaly, useSession, callWithOptions, portalUnable, PORTAL_ONLY,
} = require('../helpers');
const {
  guarded, settledSignal, GUARD_MS,
} = require('../../../scripts/guard');

let session;
let user;
let files;
let scenario = 0;

before(async () => {
  session = await startSession({ services: 'portal', display: true,
    name: 'portal' });
  useSession(session);
  // The first call waits for the bus to start the portal and its backend:
  // on a loaded machine that may outlast the portal's answer bound, which
  // is not what these tests look at (the desktops' suite tests it). The
  // bound here only guards against a hang.
  process.env.TESSALY_PORTAL_ANSWER_BOUND_MS = String(GUARD_MS);
  user = new GtkUser(session);
  files = path.join(session.dir, 'files é');
  for (const dir of ['Fotos été', 'two words', 'saves']) {
    fs.mkdirSync(path.join(files, dir), { recursive: true });
  }
  for (const file of ['my café.png', 'notes.txt', 'saves/exists.txt']) {
    fs.writeFileSync(path.join(files, file), `${file}\n`);
  }
});

after(async () => {
  useSession(null);
  delete process.env.TESSALY_PORTAL_ANSWER_BOUND_MS;
  try {
    if (user) await user.close();
  } finally {
    if (session) await session.end();
  }
});

// A unique title per scenario, so that a window is never taken for another.
const title = (what) => `${what} #${++scenario}`;

// The portal answers Escape with 2: the user's cancel, however soon it
// comes.
const escape = (id) => user.cancel(id);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The program whose window `id` is, as its _NET_WM_PID names it.
async function programOf(x, id) {
  const pid = await x.pid(Number(id));
  return path.basename(fs.readlinkSync(`/proc/${pid}/exe`));
}

// Starts a call, waits for its dialog, answers it; resolves with the value.
async function answered(start, answer, what) {
  const name = title(what);
  const promise = start(name);
  // Ends the wait with why, should the call fail before its window shows;
  // the call's failure is then never an unhandled rejection.
  const id = await user.waitForDialog(name,
    { signal: settledSignal(promise) });
  await answer(id);
  const value = await guarded('the call to settle', promise);
  await user.waitUntilGone(name);
  return value;
}

test('one file, several files (one chosen), one folder, several folders ' +
  '(one chosen), with spaces and non-ASCII names', async () => {
  const photo = path.join(files, 'my café.png');
  const folder = path.join(files, 'Fotos été');
  const images = [{ name: 'Images', extensions: 'png,jpg' }];
  assert.equal(await answered((t) => tessaly.pickFile(images, undefined, t),
    (id) => user.choosePath(id, photo), 'one file'), photo);
  assert.deepEqual(await answered((t) => tessaly.pickFiles([], undefined, t,
    'Take these'), (id) => user.choosePath(id, path.join(files, 'notes.txt')),
  'files'), [path.join(files, 'notes.txt')]);
  assert.equal(await answered((t) => tessaly.pickDirectory(undefined, t),
    (id) => user.choosePath(id, folder), 'one folder'), folder);
  assert.deepEqual(await answered((t) => tessaly.pickDirectories(files, t),
    (id) => user.choosePath(id, path.join(files, 'two words')), 'folders'),
  [path.join(files, 'two words')]);
});

test('save: the default folder and name, a typed name, and replacing a file',
  async () => {
    const saves = path.join(files, 'saves');
    assert.equal(await answered((t) => tessaly.pickSaveFile([], saves,
      'report 1.csv', t), (id) => user.accept(id), 'save as is'),
    path.join(saves, 'report 1.csv'));
    assert.equal(await answered((t) => tessaly.pickSaveFile(
      [{ name: 'Text', extensions: 'txt' }], saves, 'draft', t),
    (id) => user.typeSaveName(id, 'naïve résumé.txt'), 'save typed'),
    path.join(saves, 'naïve résumé.txt'));
    // The portal asks before replacing the exact path confirmed; a default
    // name without an extension is given the current filter's first, and a
    // name the user types without one comes back as it was typed.
    assert.equal(await answered((t) => tessaly.pickSaveFile(
      [{ name: 'Text', extensions: 'txt' }], saves, 'exists.txt', t),
    async (id) => {
      await user.accept(id);
      await user.accept(await user.waitForQuestion(id));
    }, 'save over'), path.join(saves, 'exists.txt'));
    assert.equal(await answered((t) => tessaly.pickSaveFile(
      [{ name: 'Text', extensions: 'txt' }], saves, 'no extension', t),
    (id) => user.accept(id), 'save bare'),
    path.join(saves, 'no extension.txt'));
    assert.equal(await answered((t) => tessaly.pickSaveFile(
      [{ name: 'Text', extensions: 'txt' }], saves, 'draft', t),
    (id) => user.typeSaveName(id, 'typed bare'), 'save typed bare'),
    path.join(saves, 'typed bare'));
  });

test('Escape and the Cancel button both fulfil with null', async () => {
  const starts = [
    (t) => tessaly.pickFile([], undefined, t),
    (t) => tessaly.pickFiles([], undefined, t),
    (t) => tessaly.pickDirectory(undefined, t),
    (t) => tessaly.pickDirectories(undefined, t),
    (t) => tessaly.pickSaveFile([], undefined, 'x.txt', t),
  ];
  for (const start of starts) {
    assert.equal(await answered(start, escape, 'escape'), null);
    assert.equal(await answered(start, (id) => user.cancel(id,
      { button: true }), 'cancel button'), null);
  }
});

test('two dialogs open at once each settle with their own answer',
  async () => {
    const first = title('first of two');
    const second = title('second of two');
    // The second opens once the first is shown, so that the keyboard goes
    // to the one shown last; both stay open until answered.
    const a = tessaly.pickFile([], undefined, first);
    const idA = await user.waitForDialog(first,
      { signal: settledSignal(a) });
    const b = tessaly.pickDirectory(undefined, second);
    const idB = await user.waitForDialog(second,
      { signal: settledSignal(b) });
    assert.deepEqual(await user.waitForDialogs(first, 1), [idA]);
    // Answered in the reverse order of opening.
    await user.choosePath(idB, path.join(files, 'two words'));
    assert.equal(await guarded('the second call', b),
      path.join(files, 'two words'));
    await user.choosePath(idA, path.join(files, 'notes.txt'));
    assert.equal(await guarded('the first call', a),
      path.join(files, 'notes.txt'));
  });

test('abort closes the shown dialog', async () => {
  const name = title('aborted');
  const controller = new AbortController();
  const promise = callWithOptions('pickFile', { signal: controller.signal },
    [[], undefined, name]);
  // A call that fails before its window shows ends the wait with why.
  await user.waitForDialog(name, { signal: settledSignal(promise) });
  controller.abort();
  await guarded('the abort to reject',
    assert.rejects(promise, { name: 'AbortError' }));
  await user.waitUntilGone(name);
});

test('a dialog whose window is closed without an answer ends on abort',
  async () => {
    const name = title('closed window');
    const controller = new AbortController();
    const settled = callWithOptions('pickDirectory',
      { signal: controller.signal }, [undefined, name])
      .then((value) => ({ value }), (error) => ({ error }));
    const id = await user.waitForDialog(name);
    await user.xdo.xdotool('windowclose', id);
    await user.waitUntilGone(name);
    controller.abort();
    // The portal mostly gives a window closed this way no answer at all
    // (then the abort ends the call), and now and then a cancel that comes
    // before the abort: either way the call ends.
    const outcome = await guarded('the call to end', settled);
    if ('error' in outcome) {
      assert.equal(outcome.error.name, 'AbortError');
    } else {
      assert.equal(outcome.value, null);
    }
  });

// The portal's GTK backend sets up the filter and the choices it is given
// and answers the current filter and every choice's value (as measured on
// Debian 12, with a bus monitor: Response 0 with "choices" a(ss) and
// "current_filter" (sa(us)) beside "uris").
test('the further settings: the filter current at first, the choices with ' +
  'their initial values, and what the user changed, come back', async () => {
  const notes = path.join(files, 'notes.txt');
  const saves = path.join(files, 'saves');
  const filters = [{ name: 'Images', extensions: 'png,jpg' },
    { name: 'Text', extensions: 'txt' }];
  const choices = [{ id: 'strip', label: 'Strip metadata', value: true },
    { id: 'size', label: 'Size', value: 'large', values: [
      { id: 'small', label: 'Small' }, { id: 'large', label: 'Large' }] }];
  const initial = { strip: true, size: 'large' };
  const changed = { strip: false, size: 'small' };
  // The check box toggled, the list's entry before, then the filter before
  // (past the portal's own "read-only" check box in an open dialog).
  const change = (tabsToFilters) => async (id) => {
    await user.clickFirstChoice(id);
    await user.nextControl(id);
    await user.selectInList(id, 'up');
    await user.nextControl(id, tabsToFilters);
    await user.selectInList(id, 'up');
  };
  const open = (t) => callWithOptions('pickFile', { filterIndex: 1, choices },
    [filters, undefined, t]);
  const save = (t) => callWithOptions('pickSaveFile', { filterIndex: 1,
    choices }, [filters, saves, 'report.txt', t]);
  const rows = [
    ['open as it opened', open, (id) => user.choosePath(id, notes),
      { path: notes, filterIndex: 1, choices: initial }],
    ['open changed', open, async (id) => {
      await change(2)(id);
      await user.choosePath(id, notes);
    }, { path: notes, filterIndex: 0, choices: changed }],
    ['save as it opened', save, (id) => user.accept(id),
      { path: path.join(saves, 'report.txt'), filterIndex: 1,
        choices: initial }],
    ['save changed', save, async (id) => {
      await change(1)(id);
      // Return would open the focused filter list: back to the name first.
      await user.focusSaveName(id);
      await user.accept(id);
    }, { path: path.join(saves, 'report.txt'), filterIndex: 0,
      choices: changed }],
    // "All files" is none of the caller's filters.
    ['all files', (t) => callWithOptions('pickFile', { details: true },
      [filters, undefined, t]), async (id) => {
      await user.clickFirstChoice(id);  // the portal's own check box
      await user.nextControl(id);
      await user.selectInList(id, 'down');
      await user.selectInList(id, 'down');
      await user.choosePath(id, notes);
    }, { path: notes, filterIndex: null }],
  ];
  for (const [what, start, answer, expected] of rows) {
    assert.deepEqual(await answered(start, answer, what), expected, what);
  }
});

// Escape this long after the portal's dialog maps, as X reports the map: a
// quick hand, a held key or a script. Each call fulfils null from the
// portal's own dialog, with no second dialog for it (our GTK chooser, next
// in the chain here, would show one with the same title), and the call
// after it shows the portal's dialog again.
test('Escape at once or soon after the dialog maps fulfils null, and the ' +
  'next call shows the portal\'s dialog again', async () => {
  const windows = await followWindows(session);
  const x = await XReader.open(session);
  const controllers = [];
  process.env.TESSALY_LINUX_DIALOG = 'portal,gtk';
  // Starts a call; resolves with its outcome and its dialog's showing,
  // checked to be the portal's.
  const show = async (name) => {
    const controller = new AbortController();
    controllers.push(controller);
    const settled = callWithOptions('pickFile', { signal: controller.signal },
      [[], undefined, name]).then((value) => ({ value }),
      (error) => ({ error: error.message }));
    const shown = await windows.waitForShown(name);
    assert.equal(await programOf(x, shown.id), 'xdg-desktop-portal-gtk',
      `the program that shows ${name}`);
    return { settled, shown };
  };
  try {
    let next = await show(title('escape'));
    for (const delayMs of [0, 50, 100, 300]) {
      const { settled, shown } = next;
      const name = shown.name;
      // The delay is the case's input; no verdict waits on it.
      await sleep(Math.max(0, shown.shownAt + delayMs - now()));
      await user.cancel(String(shown.id));
      await windows.waitForGone(shown);
      const stop = new AbortController();
      const second = windows.waitForShown(name, { signal: stop.signal })
        .then((s) => ({ second: s.id }), () => ({}));
      const outcome = await guarded('the call to settle or a second dialog',
        Promise.race([settled, second])).finally(() => stop.abort());
      assert.deepEqual(outcome, { value: null }, `Escape ${delayMs} ms after`);
      await windows.sync();
      assert.equal(windows.everShown(name).length, 1,
        `one dialog for the call, Escape ${delayMs} ms after`);
      next = await show(title('escape'));
    }
    // The last one is answered with a choice.
    const notes = path.join(files, 'notes.txt');
    await user.xdo.sync(String(next.shown.id));
    await user.choosePath(String(next.shown.id), notes);
    assert.deepEqual(await guarded('the call to settle', next.settled),
      { value: notes });
  } finally {
    Object.assign(process.env, PORTAL_ONLY);
    for (const controller of controllers) controller.abort();
    x.close();
    windows.close();
  }
});

// The portal's own process: the bus started it.
function portalPid() {
  const pids = session.busServices().filter((pid) => {
    try {
      return path.basename(fs.readlinkSync(`/proc/${pid}/exe`)) ===
        'xdg-desktop-portal';
    } catch {
      return false;
    }
  });
  assert.equal(pids.length, 1, 'one portal runs');
  return pids[0];
}

test('a portal stopped past its bound is passed over for that call, and ' +
  'used again once it runs', async () => {
  // The portal runs: an answered call first.
  assert.equal(await answered((t) => tessaly.pickFile([], undefined, t),
    (id) => user.cancel(id, { button: true }), 'before the stop'), null);
  const pid = portalPid();
  process.kill(pid, 'SIGSTOP');
  // This call is the bound's to decide: the portal's own, not the suite's
  // guard (a call reads the environment as it starts).
  process.env.TESSALY_PORTAL_ANSWER_BOUND_MS = '1500';
  try {
    await guarded('the stopped call to fail', assert.rejects(
      tessaly.pickFile([], undefined, title('stopped')),
      { message: portalUnable('the desktop portal did not answer') }));
  } finally {
    process.env.TESSALY_PORTAL_ANSWER_BOUND_MS = String(GUARD_MS);
    process.kill(pid, 'SIGCONT');
  }
  const name = title('after the stop');
  const promise = tessaly.pickFile([], undefined, name);
  const id = await Promise.race([user.waitForDialog(name), promise.then(
    (value) => { throw new Error(`settled with no dialog: ${value}`); })]);
  const notes = path.join(files, 'notes.txt');
  await user.choosePath(id, notes);
  assert.equal(await guarded('the call to settle', promise), notes);
});
