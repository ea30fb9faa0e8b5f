'use strict';
// The GTK chooser's dialogs end with their call however it ends: an abort,
// process.exit() with dialogs open, a Worker's end, the node process killed
// outright, and the program's input ending. Each case waits until X reports
// every dialog window gone and the program that showed it (named by the
// window's _NET_WM_PID) has ended.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { guarded, settledSignal } = require('../../../scripts/guard');
const { callWithOptions, MODULE_PATH } = require('../helpers');
const {
  PROGRAM_PATH, startGtkSession, XReader, waitForEnd,
} = require('./gtk-helpers');

let gtk;
let x;
let scenario = 0;

before(async () => {
  gtk = await startGtkSession('gtk-lifecycle');
  x = await XReader.open(gtk.session);
});

after(async () => {
  if (x) x.close();
  if (gtk) await gtk.end();
});

const title = (what) => `${what} #${++scenario}`;

// The dialog window titled `name` once X reports it shown, and the process
// that shows it. With `call`, the promise of the call that shows it, the
// wait ends with the call's outcome should it settle first.
async function shown(name, call) {
  const showing = await gtk.windows.waitForShown(name,
    call && { signal: settledSignal(call) });
  return { showing, pid: await x.pid(showing.id) };
}

// Once X reports the window gone and its program has ended.
async function ended({ showing, pid }) {
  await gtk.windows.waitForGone(showing);
  await waitForEnd(pid);
}

// Each function's leading arguments, with the title in its place.
const LEADING = {
  pickFile: (t) => [[], undefined, t],
  pickFiles: (t) => [[], undefined, t],
  pickDirectory: (t) => [undefined, t],
  pickDirectories: (t) => [undefined, t],
  pickSaveFile: (t) => [[], undefined, 'x.txt', t],
};

// The child's exit, or with 'close', its exit once its output has been
// read to the end.
function exitOf(child, event = 'exit') {
  return new Promise((resolve) => child.once(event,
    (code, signal) => resolve({ code, signal })));
}

// A node process that opens a dialog of each title, then calls
// process.exit(7) when a line comes on its input.
function startHost(titles) {
  const script = `
const t = require(${JSON.stringify(MODULE_PATH)});
for (const title of ${JSON.stringify(titles)}) {
  t.pickFile([], undefined, title).catch(() => {});
}
process.stdin.once('data', () => process.exit(7));`;
  // A process that exits with calls open leaves them, as the runtime
  // leaves its own state: the windows and programs tell what matters here.
  const env = { ...process.env };
  if (env.ASAN_OPTIONS !== undefined) {
    env.ASAN_OPTIONS = `${env.ASAN_OPTIONS}:detect_leaks=0`;
  }
  const child = spawn(process.execPath, ['-e', script],
    { env, stdio: ['pipe', 'inherit', 'inherit'] });
  return { child, exited: exitOf(child) };
}

test('abort closes the shown dialog and ends its program', async () => {
  for (const [name, leading] of Object.entries(LEADING)) {
    const dialogTitle = title(`aborted ${name}`);
    const controller = new AbortController();
    const promise = callWithOptions(name, { signal: controller.signal },
      leading(dialogTitle));
    try {
      const dialog = await shown(dialogTitle, promise);
      controller.abort();
      await guarded('the abort to reject',
        assert.rejects(promise, { name: 'AbortError' }));
      await ended(dialog);
    } finally {
      controller.abort();
    }
  }
});

test('a Worker\'s end closes its dialogs and ends their programs',
  async () => {
    const titles = [title('worker file'), title('worker folder')];
    const worker = new Worker(`
const t = require(${JSON.stringify(MODULE_PATH)});
t.pickFile([], undefined, ${JSON.stringify(titles[0])}).catch(() => {});
t.pickDirectory(undefined, ${JSON.stringify(titles[1])}).catch(() => {});
`, { eval: true });
    try {
      const dialogs = [];
      for (const name of titles) dialogs.push(await shown(name));
      await worker.terminate();
      for (const dialog of dialogs) await ended(dialog);
    } finally {
      await worker.terminate();
    }
  });

test('process.exit() with dialogs open ends the process, the dialogs and ' +
  'their programs', async () => {
  const titles = [title('exit one'), title('exit two'), title('exit three')];
  const { child, exited } = startHost(titles);
  try {
    const dialogs = [];
    for (const name of titles) dialogs.push(await shown(name));
    child.stdin.write('exit\n');
    assert.deepEqual(await guarded('the host to exit', exited),
      { code: 7, signal: null });
    for (const dialog of dialogs) await ended(dialog);
  } finally {
    child.kill('SIGKILL');
  }
});

test('a host killed outright takes its dialogs and programs with it',
  async () => {
    const titles = [title('killed one'), title('killed two')];
    const { child, exited } = startHost(titles);
    try {
      const dialogs = [];
      for (const name of titles) dialogs.push(await shown(name));
      child.kill('SIGKILL');
      assert.deepEqual(await guarded('the host to die', exited),
        { code: null, signal: 'SIGKILL' });
      for (const dialog of dialogs) await ended(dialog);
    } finally {
      child.kill('SIGKILL');
    }
  });

test('the program ends by itself when its input ends', async () => {
  // Started here directly: no parent-death signal of the module's, only
  // the end of its input, which its host's death also brings.
  const name = title('input ends');
  const program = spawn(PROGRAM_PATH, [], { stdio: ['pipe', 'pipe', 'ignore'] });
  const exited = exitOf(program, 'close');
  const output = [];
  program.stdout.on('data', (data) => output.push(data));
  try {
    program.stdin.write(['version', '1', 'action', 'open', 'title', name, '']
      .join('\0') + '\0');
    const dialog = await shown(name);
    assert.equal(dialog.pid, program.pid);
    program.stdin.end();
    assert.deepEqual(await guarded('the program to exit', exited),
      { code: 0, signal: null });
    await gtk.windows.waitForGone(dialog.showing);
    // It said it was ready, and nothing else: nobody is there to answer.
    assert.equal(Buffer.concat(output).toString('latin1'), 'ready\0');
  } finally {
    program.kill('SIGKILL');
  }
});
