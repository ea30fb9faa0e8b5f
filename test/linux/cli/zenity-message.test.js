'use strict';
// showMessageBox with the real zenity (3.44 here) on a private Xvfb
// display, each box answered like a user with xdotool: the title X shows,
// Return on the default button in each of zenity's layouts, Escape and the
// close box on cancelId, an extra button told by its label, sixteen
// buttons, the check box's state as given (zenity has none), the owner as X
// holds it, and the box's end with its call: an abort, process.exit() with
// a box open, a Worker's end (its window gone, no zenity left).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { startSession } = require('../../../scripts/portal/portal-session');
const { followWindows } = require('../../../scripts/wine/window-events');
const { EVENT } = require('../../../scripts/wine/x11');
const { tessaly, MODULE_PATH } = require('../helpers');
const { guarded } = require('../../../scripts/guard');
const { XReader } = require('../gtk/gtk-helpers');
const {
  useZenityDesktop, ZenityUser, until, zenityProcesses, PRELOAD,
} = require('./cli-helpers');

let session;
let restore;
let user;
let windows;
let x;
let scenario = 0;

before(async () => {
  session = await startSession({ display: true, name: 'zenity-message' });
  restore = useZenityDesktop(session);
  user = new ZenityUser(session);
  windows = await followWindows(session);
  x = await XReader.open(session);
});

after(async () => {
  if (x) x.close();
  if (windows) windows.close();
  if (restore) restore();
  if (session) await session.end();
});

const title = (what) => `${what} #${++scenario}`;

// Starts a box, waits for its window, answers it; resolves with the value
// once the window has gone. A box still open when this fails is closed.
async function answered(options, what, answer) {
  const name = title(what);
  const controller = new AbortController();
  const promise = tessaly.showMessageBox({ title: name, ...options,
    signal: controller.signal });
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  try {
    const shown = await windows.waitForShown(name);
    assert.equal(shown.name, name);
    const id = await user.waitForDialog(name);
    await answer(id);
    const value = await guarded('the call to settle', promise);
    await windows.waitForGone(shown);
    return value;
  } finally {
    if (!settled) controller.abort();
  }
}

const keys = (...pressed) => async (id) => {
  await user.xdo.focus(id);
  await user.xdo.key(...pressed);
};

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

const three = ['Save', "Don't save", 'Cancel'];
const sixteen = Array.from({ length: 16 }, (_, i) => `B${i}`);

test('every way out of each of zenity\'s layouts', async () => {
  const rows = [
    // [what, options, answer, response]
    ['Return on the last', { buttons: three, defaultId: 2 }, keys('Return'),
      2],
    ['Return on the last but one', { buttons: three, defaultId: 1 },
      keys('Return'), 1],
    ['Return on the first', { buttons: three, defaultId: 0 }, keys('Return'),
      0],
    ['the next button by its label', { buttons: three, defaultId: 0 },
      keys('Tab', 'Return'), 1],
    ['Escape', { buttons: three, defaultId: 2, cancelId: 0 }, keys('Escape'),
      0],
    ['the close box', { buttons: three, defaultId: 0, cancelId: 1 }, closeBox,
      1],
    ['one button', { type: 'error' }, keys('Return'), 0],
    ['the last of sixteen', { buttons: sixteen },
      keys(...Array(15).fill('Tab'), 'Return'), 15],
    ['the check box as given', { checkboxLabel: 'Again',
      checkboxChecked: true, type: 'warning' }, keys('Escape'), 0],
  ];
  for (const [what, options, answer, response] of rows) {
    const value = await answered({ message: `${what}?`, ...options }, what,
      answer);
    assert.deepEqual(value, { response,
      checkboxChecked: options.checkboxChecked === true }, what);
  }
});

test('owner: the box is transient for and modal to the window, as X holds ' +
  'it', async () => {
  const ownerName = title('owner window');
  const owner = x.x.createWindow(ownerName);
  await windows.waitForShown(ownerName);
  try {
    const value = await answered({ message: 'owned', owner: BigInt(owner) },
      'owned', async (id) => {
        assert.equal(await x.transientFor(Number(id)), owner);
        assert.equal(await x.isModal(Number(id)), true);
        await keys('Return')(id);
      });
    assert.deepEqual(value, { response: 0, checkboxChecked: false });
  } finally {
    x.x.destroyWindow(owner);
  }
});

// The box's window gone as X reports it, and no zenity of this display
// left running or unreaped.
async function assertGone(showing) {
  await windows.waitForGone(showing);
  await until('no zenity left', () =>
    zenityProcesses(session.display).length === 0);
}

test('an abort, process.exit() and a Worker\'s end take the box and its ' +
  'zenity with them', async () => {
  const aborted = title('aborted box');
  const controller = new AbortController();
  const promise = tessaly.showMessageBox({ title: aborted, message: 'm',
    signal: controller.signal });
  const shown = await windows.waitForShown(aborted);
  controller.abort();
  await guarded('the abort', assert.rejects(promise, { name: 'AbortError' }));
  await assertGone(shown);

  const exiting = title('exit box');
  const env = { ...process.env };
  if (PRELOAD !== undefined) {
    env.LD_PRELOAD = PRELOAD;
    // A process that exits with calls open leaves them, as the runtime
    // leaves its own state: the window and processes tell what matters.
    env.ASAN_OPTIONS = `${env.ASAN_OPTIONS ?? ''}:detect_leaks=0`;
  }
  const child = spawn(process.execPath, ['-e', `
delete process.env.LD_PRELOAD;
const t = require(${JSON.stringify(MODULE_PATH)});
t.showMessageBox({ title: ${JSON.stringify(exiting)}, message: 'm' })
  .catch(() => {});
process.stdin.once('data', () => process.exit(7));`],
  { env, stdio: ['pipe', 'inherit', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit',
    (code, signal) => resolve({ code, signal })));
  try {
    const showing = await windows.waitForShown(exiting);
    child.stdin.write('exit\n');
    assert.deepEqual(await guarded('the host to exit', exited),
      { code: 7, signal: null });
    await assertGone(showing);
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
  }

  const inWorker = title('worker box');
  const worker = new Worker(`
const t = require(${JSON.stringify(MODULE_PATH)});
t.showMessageBox({ title: ${JSON.stringify(inWorker)}, message: 'm' })
  .catch(() => {});`, { eval: true });
  try {
    const showing = await windows.waitForShown(inWorker);
    await guarded('the Worker to end', worker.terminate());
    await assertGone(showing);
  } finally {
    await worker.terminate();
  }
});
