'use strict';
// The lifecycle on Linux: an aborted call closes its portal request from the
// connection that made it, process.exit() and a Worker's end close every
// request still open, and `owner` reaches the portal as its parent window.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const {
  tessaly, useFakePortal, callWithOptions, MODULE_PATH, FUNCTIONS,
} = require('../helpers');
const { guarded } = require('../../../scripts/guard');

const fake = useFakePortal('lifecycle');

function assertAbortError(error, reason) {
  assert.equal(error.name, 'AbortError');
  assert.equal(error.code, 'ABORT_ERR');
  assert.equal(error.cause, reason);
}

test('abort while the dialog is shown closes its request', async () => {
  for (const name of FUNCTIONS) {
    for (const plan of ['handle', 'silent']) {
      fake.portal.plan(plan);
      const controller = new AbortController();
      const promise = callWithOptions(name, { signal: controller.signal });
      const call = await fake.portal.callOf(promise);
      const reason = new Error(`stop ${name}`);
      controller.abort(reason);
      await guarded('the abort to reject', assert.rejects(promise, (error) => {
        assertAbortError(error, reason);
        return true;
      }));
      // Request.Close on the request's path, from the call's connection;
      // for a portal that never replied, on the path it would have made.
      const close = await fake.portal.next('close');
      assert.equal(close.handle, call.handle, `${name} ${plan}`);
      assert.equal(close.sender, call.sender, `${name} ${plan}`);
      assert.equal((await fake.portal.next('client-gone')).name, call.sender);
    }
  }
});

test('a signal aborted before the call asks nothing of the portal',
  async () => {
    for (const name of FUNCTIONS) {
      const reason = new Error('early');
      await guarded(name, assert.rejects(callWithOptions(name,
        { signal: AbortSignal.abort(reason) }), (error) => {
        assertAbortError(error, reason);
        return true;
      }));
    }
    // The next call is the first the portal sees.
    fake.portal.plan('answer', '1');
    assert.equal(await guarded('the call', tessaly.pickFile([])), null);
    await fake.portal.next('call');
    assert.deepEqual(fake.portal.pending('call'), []);
    await fake.portal.next('client-gone');
  });

test('a choice made before the abort stands', async () => {
  fake.portal.plan('answer', '0', 'file:///kept');
  const controller = new AbortController();
  const value = await guarded('the call',
    callWithOptions('pickFile', { signal: controller.signal }));
  controller.abort();
  assert.equal(value, '/kept');
  await fake.portal.next('call');
  await fake.portal.next('client-gone');
});

test('owner reaches the portal as an X11 parent window, and a window ' +
  'identifier as it is given', async () => {
  const xid = Buffer.alloc(8);
  xid.writeBigUInt64LE(0x3a00007n);
  const handle = `wayland:${'a1-B2_c3'.repeat(128)}`;  // 1,024 after it
  const cases = [[xid, 'x11:3a00007'], [0x1c00042n, 'x11:1c00042'],
    ['x11:3A00007', 'x11:3A00007'], ['x11:ffffffff', 'x11:ffffffff'],
    ['wayland:0f1e2d3c', 'wayland:0f1e2d3c'], [handle, handle]];
  for (const [owner, parent] of cases) {
    for (const name of FUNCTIONS) {
      fake.portal.plan('answer', '1');
      assert.equal(await guarded(name, callWithOptions(name, { owner })),
        null);
      const call = await fake.portal.next('call');
      assert.equal(call.parent, parent, name);
      await fake.portal.next('client-gone');
    }
  }
});

test('an owner string that is no window identifier throws, and no portal ' +
  'call is made', () => {
  const wrongValue = (received) => ({ name: 'TypeError',
    code: 'ERR_INVALID_ARG_VALUE', message: 'The property \'options.owner\' ' +
      'must be a window identifier "x11:HEX" or "wayland:HANDLE". Received ' +
      received });
  const cases = [
    ['', "''"], ['x11:', "'x11:'"], ['x11:3a0000700', "'x11:3a0000700'"],
    ['x11:0x3a', "'x11:0x3a'"], ['x11:3g', "'x11:3g'"],
    ['X11:3a', "'X11:3a'"], ['wayland:', "'wayland:'"],
    ['wayland:a b', "'wayland:a b'"], ['wayland:é', "'wayland:é'"],
    ['wayland:a\n', "'wayland:a\\n'"], ['3a00007', "'3a00007'"],
    [`wayland:${'h'.repeat(1025)}`, `'wayland:${'h'.repeat(119)}...`],
  ];
  for (const name of FUNCTIONS) {
    for (const [owner, received] of cases) {
      assert.throws(() => callWithOptions(name, { owner }),
        wrongValue(received), `${name} ${JSON.stringify(owner)}`);
    }
    assert.throws(() => callWithOptions(name, { owner: 7 }), {
      name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
      message: 'The "options.owner" property must be one of type bigint or ' +
        'string or an instance of Buffer. Received type number (7)' }, name);
  }
  assert.deepEqual(fake.portal.pending('call'), []);
});

test('process.exit() with portal dialogs open ends the process promptly',
  async () => {
    const script = `
const t = require(${JSON.stringify(MODULE_PATH)});
t.pickFile([]); t.pickDirectory(); t.pickSaveFile([]);
process.stdin.once('data', () => process.exit(7));`;
    fake.portal.plan('handle');
    fake.portal.plan('silent');
    fake.portal.plan('handle');
    // A process that exits with calls open leaves them, as the runtime
    // leaves its own state: the portal's closes, not the leak checker, tell
    // what matters here.
    const env = { ...fake.env };
    if (env.ASAN_OPTIONS !== undefined) {
      env.ASAN_OPTIONS = `${env.ASAN_OPTIONS}:detect_leaks=0`;
    }
    const child = spawn(process.execPath, ['-e', script],
      { env, stdio: ['pipe', 'inherit', 'inherit'] });
    const exited = new Promise((resolve) => child.once('exit',
      (code, signal) => resolve({ code, signal })));
    try {
      const calls = [];
      for (let i = 0; i < 3; i++) calls.push(await fake.portal.next('call'));
      child.stdin.write('exit\n');
      assert.deepEqual(await guarded('the child to exit', exited),
        { code: 7, signal: null });
      const closed = [];
      for (let i = 0; i < 3; i++) {
        closed.push((await fake.portal.next('close')).handle);
      }
      assert.deepEqual(closed.sort(), calls.map((c) => c.handle).sort());
    } finally {
      if (child.exitCode === null) child.kill('SIGKILL');
    }
  });

test('a Worker that ends closes the requests it left open', async () => {
  const worker = new Worker(`
const t = require(${JSON.stringify(MODULE_PATH)});
t.pickFiles([]); t.pickDirectories();`, { eval: true });
  const calls = [await fake.portal.next('call'),
    await fake.portal.next('call')];
  await guarded('the Worker to end', worker.terminate());
  const closed = [(await fake.portal.next('close')).handle,
    (await fake.portal.next('close')).handle];
  assert.deepEqual(closed.sort(), calls.map((c) => c.handle).sort());
  // The main thread's calls still work.
  fake.portal.plan('answer', '0', 'file:///after');
  assert.equal(await guarded('the call', tessaly.pickFile([])), '/after');
});
