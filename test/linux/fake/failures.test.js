'use strict';
// The failures around the portal, each with its own message: no session bus,
// no portal on it, a portal that goes away, and no libdbus at all. Loading
// the module never fails for any of them; only the calls do.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, envWithoutSession,
} = require('../../../scripts/portal/portal-session');
const {
  tessaly, useSession, startFakePortal, MODULE_PATH, FUNCTIONS,
} = require('../helpers');
const { GUARD_MS, guarded } = require('../../../scripts/guard');

const NO_BUS = 'Could not connect to the session bus.';
const NO_PORTAL = 'The session bus has no desktop portal with a file chooser.';

const CALLS = {
  pickFile: () => tessaly.pickFile([{ name: 'Text', extensions: 'txt' }]),
  pickFiles: () => tessaly.pickFiles([]),
  pickDirectory: () => tessaly.pickDirectory('/tmp', 'Title'),
  pickDirectories: () => tessaly.pickDirectories(),
  pickSaveFile: () => tessaly.pickSaveFile([], '/tmp', 'a.txt'),
};

async function rejectsEach(message) {
  for (const name of FUNCTIONS) {
    await guarded(name, assert.rejects(CALLS[name](), { message }, name));
  }
}

let bare;  // a bus with nothing on it
before(async () => {
  bare = await startSession({ name: 'bare' });
});
after(async () => {
  useSession(null);
  if (bare) await bare.end();
});

test('without a session bus every call fails with its message', async () => {
  const cases = [
    {},
    { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/tessaly-bus' },
    { DBUS_SESSION_BUS_ADDRESS: 'not an address' },
    // The user's bus socket is looked for, and not found.
    { XDG_RUNTIME_DIR: bare.dir },
  ];
  for (const env of cases) {
    useSession({ env });
    await rejectsEach(NO_BUS);
  }
});

test('a bus without a portal fails every call with its message', async () => {
  useSession(bare);
  await rejectsEach(NO_PORTAL);
});

const GONE = 'The desktop portal went away before it answered.';

// The request goes with the portal that took it, whether its name is left
// ownerless or taken straight over by another process, before that portal
// replied or after; a portal that ends without a reply goes with it too.
// [what the portal does, the command, the event it reports, its plan for the
// call; 'held' replies after the command]
const GONE_CASES = [
  ['gives its name up after it replied', 'release', 'released', 'handle'],
  ['hands its name over after it replied', 'hand-over', 'handed-over',
    'handle'],
  ['gives its name up, then replies', 'release', 'released', 'held'],
  ['hands its name over, then replies', 'hand-over', 'handed-over', 'held'],
  ['ends before it replied', 'quit', null, 'silent'],
];
for (const [what, command, event, plan] of GONE_CASES) {
  test(`a portal that ${what} fails the call`, async () => {
    const { portal, end } = await startFakePortal(command);
    try {
      portal.plan(plan);
      const settled = assert.rejects(tessaly.pickFiles([]), { message: GONE });
      const call = await portal.next('call');
      portal.send(command);
      if (event) await portal.next(event);
      if (plan === 'held') portal.reply(call.handle);
      await guarded('the call to settle', settled);
    } finally {
      await end();
    }
  });
}

// The bus gives up on a service it started that never takes its name.
test('a portal that never starts fails the call with its message', async () => {
  const session = await startSession({ name: 'never-starts',
    services: { 'org.freedesktop.portal.Desktop': '/bin/sleep 600' },
    startTimeoutMs: 500 });
  try {
    useSession(session);
    await guarded('the call to settle', assert.rejects(tessaly.pickFile([]),
      { message: 'The desktop portal did not start in time.' }));
  } finally {
    useSession(null);
    await session.end();
  }
});

test('the bus going away while a dialog is open fails the call', async () => {
  const { session, portal, end } = await startFakePortal('lost');
  try {
    const settled = assert.rejects(tessaly.pickDirectory(), {
      message: 'The connection to the session bus was lost.' });
    await portal.next('call');
    process.kill(session.busPid, 'SIGKILL');  // The bus alone, portal kept.
    await guarded('the call to settle', settled);
  } finally {
    await end();
  }
});

// A child node: loads the module, reports its functions and what each call
// settles with.
function runChild(env) {
  const script = `
const t = require(${JSON.stringify(MODULE_PATH)});
const names = Object.keys(t);
Promise.allSettled(names.map((n) => t[n](n.startsWith('pickDirector') ?
  undefined : []))).then((outcomes) => console.log(JSON.stringify({ names,
  outcomes: outcomes.map((o) => o.status === 'rejected' ? o.reason.message :
    o.value) })));`;
  const result = spawnSync(process.execPath, ['-e', script], { env,
    encoding: 'utf8', timeout: GUARD_MS });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}


test('on a machine without a session bus the module loads and its calls fail',
  () => {
    const { names, outcomes } = runChild(envWithoutSession());
    assert.deepEqual(names, FUNCTIONS);
    assert.deepEqual(outcomes, FUNCTIONS.map(() => NO_BUS));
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
    t[name](name.startsWith('pickDirector') ? undefined : []);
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
    assert.deepEqual(JSON.parse(result.stdout), FUNCTIONS.map(() =>
      'Could not create a dialog closer.'));
  });

test('without libdbus the module loads and its calls fail', () => {
  // A library of that name that cannot be loaded comes first in the search.
  const dir = fs.mkdtempSync(path.join(bare.dir, 'no-libdbus-'));
  fs.writeFileSync(path.join(dir, 'libdbus-1.so.3'), '');
  const env = { ...bare.env, LD_LIBRARY_PATH: dir };
  const { names, outcomes } = runChild(env);
  assert.deepEqual(names, FUNCTIONS);
  assert.deepEqual(outcomes, FUNCTIONS.map(() =>
    'Could not load the D-Bus library libdbus-1.so.3.'));
});
