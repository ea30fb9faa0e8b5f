'use strict';
// The failures around the portal, each with its own message. Where the
// portal cannot show a dialog at all (no libdbus, no session bus, no portal
// on it, a portal that does not start, has no file chooser, or has no
// desktop backend as the bus shows it), the chain passes it over for the
// rest of the process: each such desktop is tried in a child node of its
// own. A portal that runs but does not take the call in time is passed over
// for that call only; an answer it gives, however soon, stands. Where it took the call and then failed (it went away,
// the bus did), the call fails with the portal's own message. Loading the
// module never fails for any of them; only the calls do.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, envWithoutSession,
} = require('../../../scripts/portal/portal-session');
const {
  tessaly, useSession, startFakePortal, useFakePortal, MODULE_PATH,
  FUNCTIONS, PORTAL_ONLY, portalUnable,
} = require('../helpers');
const { GUARD_MS, guarded } = require('../../../scripts/guard');

// A child node with `env` (the portal alone): loads the module, then makes
// a pickFile call and after it one call of each function, one at a time;
// resolves with the module's functions and each call's outcome (its value,
// or its rejection's message).
function runChild(env) {
  const script = `
const t = require(${JSON.stringify(MODULE_PATH)});
const names = Object.keys(t);
const call = (n) => (n === 'showMessageBox' ? t[n]({ message: 'm' })
  : t[n](n.startsWith('pickDirector') ? undefined : []));
(async () => {
  const outcomes = [];
  for (const n of ['pickFile', ...names]) {
    outcomes.push(await call(n).then((v) => v, (e) => e.message));
  }
  console.log(JSON.stringify({ names, outcomes }));
})();`;
  const child = spawn(process.execPath, ['-e', script],
    { env: { ...env, ...PORTAL_ONLY }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (data) => { out += data; });
  child.stderr.on('data', (data) => { err += data; });
  return guarded('the child node to end', new Promise((resolve) => {
    child.once('close', (code) => {
      assert.equal(code, 0, err);
      resolve(JSON.parse(out));
    });
  })).finally(() => child.kill('SIGKILL'));
}

// The portal alone has no message boxes.
const NO_MESSAGE_BOX = 'No message box could be shown: portal: no message ' +
  'boxes.';

// The child's calls all fail with the chain's message for `reason`: the
// first finds it, every later one is answered from what the first found;
// its message box with the portal's lack of any.
async function assertUnable(env, reason, what) {
  const { names, outcomes } = await runChild(env);
  assert.deepEqual(names, [...FUNCTIONS, 'showMessageBox'], what);
  assert.deepEqual(outcomes, [portalUnable(reason), ...FUNCTIONS.map(() =>
    portalUnable(reason)), NO_MESSAGE_BOX], what);
}

let bare;  // a bus with nothing on it
const fake = useFakePortal('failures');
before(async () => {
  bare = await startSession({ name: 'bare' });
});
after(async () => {
  useSession(null);
  if (bare) await bare.end();
});

test('without libdbus or a session bus the module loads and its calls fail',
  async () => {
    // A library of that name that cannot be loaded comes first in the
    // search.
    const noLibdbus = fs.mkdtempSync(path.join(bare.dir, 'no-libdbus-'));
    fs.writeFileSync(path.join(noLibdbus, 'libdbus-1.so.3'), '');
    const rows = [
      ['no libdbus', { ...bare.env, LD_LIBRARY_PATH: noLibdbus },
        'no D-Bus library (libdbus-1.so.3)'],
      ['no bus at all', envWithoutSession(), 'no session bus'],
      ['an address that leads nowhere', { ...envWithoutSession(),
        DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/tessaly-bus' },
      'no session bus'],
      ['an address that is none', { ...envWithoutSession(),
        DBUS_SESSION_BUS_ADDRESS: 'not an address' }, 'no session bus'],
      // The user's bus socket is looked for, and not found.
      ['no bus socket in the runtime folder', { ...envWithoutSession(),
        XDG_RUNTIME_DIR: bare.dir }, 'no session bus'],
    ];
    for (const [what, env, reason] of rows) {
      await assertUnable(env, reason, what);
    }
  });

test('a bus whose portal does not start passes the portal over', async () => {
  // The bus gives up on a service it started that never takes its name,
  // or cannot start it at all.
  const rows = [
    ['no portal on the bus', null, 'no desktop portal on the session bus'],
    ['a portal that never takes its name', '/bin/sleep 600',
      'the desktop portal did not start'],
    ['a portal that cannot be started', '/nonexistent/tessaly-portal',
      'the desktop portal did not start'],
  ];
  for (const [what, exec, reason] of rows) {
    const session = exec === null ? bare : await startSession({
      name: 'not-started', startTimeoutMs: 500,
      services: { 'org.freedesktop.portal.Desktop': exec } });
    try {
      await assertUnable(session.env, reason, what);
    } finally {
      if (session !== bare) await session.end();
    }
  }
});

test('a portal that cannot take the call is passed over, its request closed',
  async () => {
    const rows = [
      // [what, the stand-in's plan, the reason]
      ['no FileChooser method', ['error',
        'org.freedesktop.DBus.Error.UnknownMethod', 'no'],
      'the desktop portal has no file chooser'],
      ['no FileChooser interface', ['error',
        'org.freedesktop.DBus.Error.UnknownInterface', 'no'],
      'the desktop portal has no file chooser'],
    ];
    for (const [what, plan, reason] of rows) {
      fake.portal.plan(...plan);
      const outcomes = assertUnable(fake.env, reason, what);
      const call = await fake.portal.next('call');
      await outcomes;
      assert.equal((await fake.portal.next('client-gone')).name, call.sender,
        what);
    }
  });

// Settles one call in this process, answered by the stand-in as `plan`
// says; resolves with the call the stand-in got and { value } or { error }.
async function settleOnce(portal, plan) {
  portal.plan(...plan);
  const promise = tessaly.pickFile([]);
  const settled = promise.then((value) => ({ value }), (error) => ({
    error: error.message }));
  const call = await portal.callOf(promise);
  return { call, outcome: await guarded('the call to settle', settled) };
}

test('a Response 2 however soon after the reply is a cancel, and the ' +
  'portal is asked again on the next call', async () => {
  // As the portal's GTK backend answers Escape, a held key or a closed
  // window; the stand-in answers before its reply is read, too.
  const rows = [
    ['at once after the reply', ['answer', '2']],
    ['before the reply', ['other-answer-first', '2']],
    ['the cancel button at once', ['answer', '1']],
  ];
  for (const [what, plan] of rows) {
    assert.deepEqual((await settleOnce(fake.portal, plan)).outcome,
      { value: null }, what);
    assert.deepEqual((await settleOnce(fake.portal,
      ['answer', '0', 'file:///tmp/next.txt'])).outcome,
    { value: '/tmp/next.txt' }, `the call after a cancel ${what}`);
  }
});

test('a portal that does not take the call within its bound is passed ' +
  'over for that call only, its request closed', async () => {
  // Given up on once its bound has passed (1.5 s), and its request is
  // withdrawn, so that it never shows a dialog later; it runs still, as the
  // bus shows, so the next call asks it again.
  const missed = await settleOnce(fake.portal, ['silent']);
  assert.deepEqual(missed.outcome,
    { error: portalUnable('the desktop portal did not answer') });
  const close = await fake.portal.next('close');
  assert.deepEqual([close.handle, close.sender],
    [missed.call.handle, missed.call.sender]);
  const next = await settleOnce(fake.portal,
    ['answer', '0', 'file:///tmp/later.txt']);
  assert.deepEqual(next.outcome, { value: '/tmp/later.txt' });
});

test('a portal whose bus shows its services but no desktop backend is ' +
  'passed over unasked; with a backend it is asked', async () => {
  const STORE = 'org.freedesktop.impl.portal.PermissionStore';
  const BACKEND = 'org.freedesktop.impl.portal.desktop.gtk';
  const { portal, env, end } = await startFakePortal('no-backend');
  try {
    // Were it asked, it would answer each call with a cancel.
    for (let i = 0; i <= FUNCTIONS.length; i++) portal.plan('answer', '1');
    portal.send('own', STORE);
    await portal.next('owned');
    await assertUnable(env, 'the desktop portal has no desktop backend',
      'no backend');
    assert.deepEqual(portal.pending('call'), [], 'the portal was not asked');
    portal.send('own', BACKEND);
    await portal.next('owned');
    const { outcomes } = await runChild(env);
    assert.deepEqual(outcomes, [null, ...FUNCTIONS.map(() => null),
      NO_MESSAGE_BOX], 'a backend: each file dialog asked the portal, which ' +
      'cancelled it; the portal has no message boxes');
    for (let i = 0; i <= FUNCTIONS.length; i++) await portal.next('call');
    assert.deepEqual(portal.pending('call'), [], 'no call but these');
  } finally {
    await end();
  }
});

const GONE = 'The desktop portal went away before it answered.';

// The request goes with the portal that took it, whether its name is left
// ownerless or taken straight over by another process, before that portal
// replied or after; a portal that ends without a reply goes with it too.
// [what the portal does, the stand-in's plan, the command after its reply
// and the event that reports it; a plan of 'before-reply' does its command
// in the stand-in before it replies]
const GONE_CASES = [
  ['gives its name up after it replied', ['handle'], 'release', 'released'],
  ['hands its name over after it replied', ['handle'], 'hand-over',
    'handed-over'],
  ['gives its name up, then replies', ['before-reply', 'release']],
  ['hands its name over, then replies', ['before-reply', 'hand-over']],
  ['ends before it replied', ['before-reply', 'quit']],
];
for (const [what, plan, command, event] of GONE_CASES) {
  test(`a portal that ${what} fails the call`, async () => {
    const { portal, end } = await startFakePortal(plan.join('-'));
    try {
      portal.plan(...plan);
      const promise = tessaly.pickFiles([]);
      const settled = assert.rejects(promise, { message: GONE });
      await portal.callOf(promise);
      if (command) {
        portal.send(command);
        await portal.next(event);
      }
      await guarded('the call to settle', settled);
    } finally {
      await end();
    }
  });
}

test('the bus going away while a dialog is open fails the call', async () => {
  const { session, portal, end } = await startFakePortal('lost');
  try {
    const promise = tessaly.pickDirectory();
    const settled = assert.rejects(promise, {
      message: 'The connection to the session bus was lost.' });
    await portal.callOf(promise);
    process.kill(session.busPid, 'SIGKILL');  // The bus alone, portal kept.
    await guarded('the call to settle', settled);
  } finally {
    await end();
  }
});

test('a call that can get no file descriptor for its closer throws why',
  () => {
    // The closer is made before anything else of the call, so no bus is
    // needed; the descriptors are given back before the child reports.
    const script = `
const t = require(${JSON.stringify(MODULE_PATH)});
const fs = require('node:fs');
const fds = [];
for (;;) {
  try {
    fds.push(fs.openSync('/dev/null', 'r'));
  } catch (error) {
    if (error.code !== 'EMFILE') throw error;
    break;
  }
}
const thrown = Object.keys(t).map((name) => {
  try {
    if (name === 'showMessageBox') t[name]({ message: 'm' });
    else t[name](name.startsWith('pickDirector') ? undefined : []);
    return 'nothing thrown';
  } catch (error) {
    return error.message;
  }
});
for (const fd of fds) fs.closeSync(fd);
console.log(JSON.stringify(thrown));`;
    const result = spawnSync('sh', ['-c', 'ulimit -n 64 && exec "$0" -e "$1"',
      process.execPath, script], { env: envWithoutSession(), encoding: 'utf8',
      timeout: GUARD_MS });
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(JSON.parse(result.stdout), [...FUNCTIONS,
      'showMessageBox'].map(() => 'Could not create a dialog closer.'));
  });
