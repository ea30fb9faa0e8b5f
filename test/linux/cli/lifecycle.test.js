'use strict';
// The lifecycle of zenity's dialogs, with the real zenity on a private
// Xvfb: an abort, process.exit() with dialogs open, a Worker's end and a
// SIGKILL of node each take the dialogs' windows (as X reports them gone)
// and their zenity processes (none left, none unreaped) with them.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { startSession } = require('../../../scripts/portal/portal-session');
const { followWindows } = require('../../../scripts/wine/window-events');
const { callWithOptions, MODULE_PATH } = require('../helpers');
const { guarded, settledSignal } = require('../../../scripts/guard');
const {
  useZenityDesktop, until, zenityProcesses, PRELOAD,
} = require('./cli-helpers');

let session;
let restore;
let windows;
let scenario = 0;

before(async () => {
  session = await startSession({ display: true, name: 'zenity-life' });
  restore = useZenityDesktop(session);
  windows = await followWindows(session);
});

after(async () => {
  if (windows) windows.close();
  if (restore) restore();
  if (session) await session.end();
});

const title = (what) => `${what} #${++scenario}`;

// Every window of `showings` gone as X reports it, and no zenity of this
// display left running or unreaped.
async function assertAllGone(showings) {
  for (const showing of showings) await windows.waitForGone(showing);
  await until('no zenity left', () =>
    zenityProcesses(session.display).length === 0);
}

// A node process that opens a dialog per title, reports "shown" once the
// calls are made, and exits with 7 when its input says so.
function startHost(titles) {
  const script = `
delete process.env.LD_PRELOAD;
const t = require(${JSON.stringify(MODULE_PATH)});
for (const title of ${JSON.stringify(titles)}) {
  t.pickFile([], undefined, title).catch(() => {});
}
process.stdin.once('data', () => process.exit(7));`;
  const env = { ...process.env };
  if (PRELOAD !== undefined) {
    env.LD_PRELOAD = PRELOAD;
    // A process that exits with calls open leaves them, as the runtime
    // leaves its own state: the windows and processes tell what matters.
    env.ASAN_OPTIONS = `${env.ASAN_OPTIONS ?? ''}:detect_leaks=0`;
  }
  const child = spawn(process.execPath, ['-e', script],
    { env, stdio: ['pipe', 'inherit', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit',
    (code, signal) => resolve({ code, signal })));
  return { child, exited };
}

test('abort closes the dialog and ends its zenity', async () => {
  for (const name of ['pickFile', 'pickDirectories', 'pickSaveFile']) {
    const dialog = title(`aborted ${name}`);
    const controller = new AbortController();
    const args = name.startsWith('pickDirector') ? [undefined, dialog] :
      name === 'pickSaveFile' ? [[], undefined, 'x.txt', dialog] :
        [[], undefined, dialog];
    const promise = callWithOptions(name, { signal: controller.signal }, args);
    // A call that fails before its window shows ends the wait with why.
    const shown = await windows.waitForShown(dialog,
      { signal: settledSignal(promise) });
    controller.abort();
    await guarded('the abort', assert.rejects(promise, { name: 'AbortError' }));
    await assertAllGone([shown]);
  }
});

test('process.exit() with dialogs open ends the process and its dialogs',
  async () => {
    const titles = [title('exit one'), title('exit two')];
    const { child, exited } = startHost(titles);
    try {
      const shown = [];
      for (const name of titles) shown.push(await windows.waitForShown(name));
      child.stdin.write('exit\n');
      assert.deepEqual(await guarded('the host to exit', exited),
        { code: 7, signal: null });
      await assertAllGone(shown);
    } finally {
      if (child.exitCode === null) child.kill('SIGKILL');
    }
  });

test("a Worker's end closes its dialogs", async () => {
  const dialog = title('worker');
  const worker = new Worker(`
const t = require(${JSON.stringify(MODULE_PATH)});
t.pickDirectory(undefined, ${JSON.stringify(dialog)});`, { eval: true });
  try {
    const shown = await windows.waitForShown(dialog);
    await guarded('the Worker to end', worker.terminate());
    await assertAllGone([shown]);
  } finally {
    await worker.terminate();
  }
});

test('a SIGKILLed node takes its zenity with it', async () => {
  const titles = [title('killed one'), title('killed two')];
  const { child, exited } = startHost(titles);
  try {
    const shown = [];
    for (const name of titles) shown.push(await windows.waitForShown(name));
    child.kill('SIGKILL');
    assert.deepEqual(await guarded('the host to die', exited),
      { code: null, signal: 'SIGKILL' });
    await assertAllGone(shown);
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
  }
});
