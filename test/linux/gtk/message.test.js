'use strict';
// showMessageBox on our GTK program, with the real GTK 3 on a private Xvfb
// and no desktop portal (TESSALY_LINUX_DIALOG=gtk), each box answered like
// a user with xdotool: what the box shows (read back from its widgets, the
// program's report), every way out of it, its owner as X holds it, and its
// end with its call (an abort, a Worker's end, process.exit()). Every wait
// follows a window, a report or a promise; the deadlines only guard against
// a hang.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { guarded } = require('../../../scripts/guard');
const { EVENT } = require('../../../scripts/wine/x11');
const { MODULE_PATH } = require('../helpers');
const {
  startGtkSession, waitForReport, XReader, waitForEnd,
} = require('./gtk-helpers');

const { showMessageBox } = require(MODULE_PATH);

let gtk;
let user;
let x;
let scenario = 0;

before(async () => {
  gtk = await startGtkSession('gtk-message');
  user = new GtkUser(gtk.toolSession, { windowClass: 'tessaly-gtk-chooser' });
  x = await XReader.open(gtk.session);
});

after(async () => {
  if (user) await user.close();
  if (x) x.close();
  if (gtk) await gtk.end();
});

const title = (what) => `${what} #${++scenario}`;

// Starts a box titled after `what` with `options`, hands its report and
// window to `answer`; resolves with the call's value once X reports the
// window gone. A box still open when this fails is closed.
async function answered(options, what, answer) {
  const name = title(what);
  const report = gtk.nextReport();
  const controller = new AbortController();
  const promise = showMessageBox({ title: name, ...options,
    signal: controller.signal });
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  try {
    const id = await user.waitForDialog(name);
    await answer(await waitForReport(report), id, report);
    const value = await guarded('the call to settle', promise);
    await user.waitUntilGone(name);
    return value;
  } finally {
    if (!settled) controller.abort();
  }
}

async function press(id, key) {
  await user.xdo.focus(id);
  await user.xdo.key(key);
}

async function click(id, box) {
  await user.xdo.focus(id);
  await user.xdo.xdotool('mousemove', '--sync',
    String(box.x + Math.floor(box.width / 2)),
    String(box.y + Math.floor(box.height / 2)), 'click', '1');
}

// The window's close box, as a window manager tells the program of it.
async function closeBox(id) {
  const [protocols, deleteWindow] = await Promise.all(
    [x.x.internAtom('WM_PROTOCOLS'), x.x.internAtom('WM_DELETE_WINDOW')]);
  const message = Buffer.alloc(32);
  message[0] = EVENT.clientMessage;
  message[1] = 32;
  message.writeUInt32LE(Number(id), 4);
  message.writeUInt32LE(protocols, 8);
  message.writeUInt32LE(deleteWindow, 12);
  x.x.sendEvent(Number(id), message, () => {});
}

const SAVE = { type: 'question', message: 'Save the changes to report.csv?',
  detail: 'Your changes are lost if you do not save them.',
  buttons: ['_Save', "Don't save", 'Cancel'], defaultId: 0, cancelId: 2 };

test('the box shows the type\'s icon, the texts as they are, the labels as ' +
  'given, the default button and the check box', async () => {
  const cases = [
    [{ ...SAVE, checkboxLabel: 'Do not _ask again', checkboxChecked: true },
      'dialog-question', true],
    [{ message: '<b>Done</b> & dusted', type: 'info' }, 'dialog-information'],
    [{ message: 'Careful', type: 'warning', buttons: ['A', 'B'],
      defaultId: 1 }, 'dialog-warning'],
    [{ message: 'Broken', type: 'error' }, 'dialog-error'],
    [{ message: 'Plain' }, null],
  ];
  for (const [options, icon, checkbox] of cases) {
    const what = `shows ${options.type ?? 'none'}`;
    const value = await answered(options, what, async (shown, id) => {
      const buttons = options.buttons ?? ['OK'];
      assert.equal(shown.icon_name, icon, what);
      assert.equal(shown.text, options.message, what);
      assert.equal(shown.secondary_text, options.detail ?? null, what);
      assert.equal(shown.markup, false, what);
      assert.deepEqual(shown.buttons.map((b) => b.label), buttons, what);
      assert.deepEqual(shown.buttons.map((b) => b.response),
        buttons.map((_, i) => i), what);
      assert.ok(shown.buttons.every((b) => !b.use_underline), what);
      const preferred = options.defaultId ?? 0;
      assert.deepEqual(shown.buttons.map((b) => b.has_default),
        buttons.map((_, i) => i === preferred), what);
      assert.deepEqual(shown.buttons.map((b) => b.has_focus),
        buttons.map((_, i) => i === preferred), what);
      if (checkbox) {
        assert.equal(shown.checkbox.label, options.checkboxLabel, what);
        assert.equal(shown.checkbox.use_underline, false, what);
        assert.equal(shown.checkbox.active, true, what);
      } else {
        assert.equal(shown.checkbox, null, what);
      }
      assert.equal(shown.transient_for, null, what);
      await press(id, 'Escape');
    });
    assert.deepEqual(value, { response: options.cancelId ?? 0,
      checkboxChecked: checkbox === true }, what);
  }
});

test('a box without a title gets its type\'s word', async () => {
  for (const [type, word] of [['question', 'Question'], [undefined,
    'Message']]) {
    const report = gtk.nextReport();
    const controller = new AbortController();
    const promise = showMessageBox({ type, message: `untitled ${type}`,
      signal: controller.signal });
    try {
      const shown = await waitForReport(report);
      assert.equal(shown.title, word);
    } finally {
      controller.abort();
    }
    await assert.rejects(promise, { name: 'AbortError' });
  }
});

test('every way out: Return, Escape, the close box, a click, the check box',
  async () => {
    const boxed = { ...SAVE, defaultId: 1, checkboxLabel: 'Remember' };
    const ways = [
      ['Return presses the default', (s, id) => press(id, 'Return'),
        { response: 1, checkboxChecked: false }],
      ['Escape gives cancelId', (s, id) => press(id, 'Escape'),
        { response: 2, checkboxChecked: false }],
      ['the close box gives cancelId', (s, id) => closeBox(id),
        { response: 2, checkboxChecked: false }],
      ['a click on the first button', (s, id) => click(id, s.buttons[0].box),
        { response: 0, checkboxChecked: false }],
      ['the check box ticked, then Return', async (s, id, report) => {
        await click(id, s.checkbox.box);
        await waitForReport(report, (r) => r.checkbox.active);
        await press(id, 'Return');
      }, { response: 1, checkboxChecked: true }],
    ];
    for (const [what, answer, expected] of ways) {
      assert.deepEqual(await answered(boxed, what, answer), expected, what);
    }
  });

test('owner: the box is transient for and modal to the window, as X holds ' +
  'it', async () => {
  const ownerName = title('owner window');
  const owner = x.x.createWindow(ownerName);
  await gtk.windows.waitForShown(ownerName);
  const gone = x.x.createWindow(title('gone window'));
  x.x.destroyWindow(gone);
  try {
    for (const [ownerOption, expected] of [[BigInt(owner), owner],
      [BigInt(gone), null]]) {
      const what = `owned by ${expected}`;
      await answered({ message: what, owner: ownerOption }, what,
        async (shown, id) => {
          assert.equal(shown.transient_for, expected, what);
          assert.equal(shown.modal, expected !== null, what);
          assert.equal(await x.transientFor(Number(id)), expected, what);
          assert.equal(await x.isModal(Number(id)), expected !== null, what);
          await press(id, 'Escape');
        });
    }
  } finally {
    x.x.destroyWindow(owner);
  }
});

// The box titled `name` once X reports it shown, and its program.
async function shownBox(name) {
  const showing = await gtk.windows.waitForShown(name);
  return { showing, pid: await x.pid(showing.id) };
}

async function ended({ showing, pid }) {
  await gtk.windows.waitForGone(showing);
  await waitForEnd(pid);
}

test('abort, a Worker\'s end and process.exit() end the box and its ' +
  'program', async () => {
  // Abort: the call rejects with AbortError.
  const aborted = title('aborted box');
  const controller = new AbortController();
  const promise = showMessageBox({ title: aborted, message: 'm',
    signal: controller.signal });
  try {
    const box = await shownBox(aborted);
    controller.abort();
    await guarded('the abort to reject',
      assert.rejects(promise, { name: 'AbortError' }));
    await ended(box);
  } finally {
    controller.abort();
  }

  // A Worker's end.
  const inWorker = title('worker box');
  const worker = new Worker(`
const t = require(${JSON.stringify(MODULE_PATH)});
t.showMessageBox({ title: ${JSON.stringify(inWorker)}, message: 'm' })
  .catch(() => {});`, { eval: true });
  try {
    const box = await shownBox(inWorker);
    await worker.terminate();
    await ended(box);
  } finally {
    await worker.terminate();
  }

  // process.exit() with two boxes open.
  const titles = [title('exit box one'), title('exit box two')];
  const env = { ...process.env };
  if (env.ASAN_OPTIONS !== undefined) {
    env.ASAN_OPTIONS = `${env.ASAN_OPTIONS}:detect_leaks=0`;
  }
  const child = spawn(process.execPath, ['-e', `
const t = require(${JSON.stringify(MODULE_PATH)});
for (const title of ${JSON.stringify(titles)}) {
  t.showMessageBox({ title, message: 'm' }).catch(() => {});
}
process.stdin.once('data', () => process.exit(7));`],
  { env, stdio: ['pipe', 'inherit', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit',
    (code, signal) => resolve({ code, signal })));
  try {
    const boxes = [];
    for (const name of titles) boxes.push(await shownBox(name));
    child.stdin.write('exit\n');
    assert.deepEqual(await guarded('the host to exit', exited),
      { code: 7, signal: null });
    for (const box of boxes) await ended(box);
  } finally {
    child.kill('SIGKILL');
  }
});
