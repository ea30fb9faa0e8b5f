'use strict';
// Shared by the Linux module's script-level tests: which module they load
// (scripts/with-asan.sh points TESSALY_LINUX_MODULE at the
// sanitized build), the session environment a call sees (for the portal's
// tests, with the portal the only provider), sessions with the stand-in
// portal, and calls with an options object after the positional arguments.

const { before, after } = require('node:test');
const path = require('node:path');
const {
  ROOT, startSession,
} = require('../../scripts/portal/portal-session');
const { FakePortal } = require('../../scripts/portal/fake-portal');

const MODULE_PATH = path.resolve(ROOT,
  process.env.TESSALY_LINUX_MODULE || 'build/linux/tessaly.node');
const tessaly = require(MODULE_PATH);

// The environment keys that decide which bus and display a dialog uses.
const SESSION_KEYS = ['DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
  'DISPLAY'];

// The portal alone, for the tests of the portal provider: where the portal
// cannot show a dialog, the chain would go on to the other providers and
// show one of theirs (or its message would name them all).
const PORTAL_ONLY = { TESSALY_LINUX_DIALOG: 'portal' };

// Points this process's dialogs at a session (the backend reads the
// environment at each call), or at none with `null`, through the portal
// alone.
function useSession(session) {
  for (const key of SESSION_KEYS) {
    if (session && session.env[key] !== undefined) {
      process.env[key] = session.env[key];
    } else {
      delete process.env[key];
    }
  }
  Object.assign(process.env, PORTAL_ONLY);
}

// The chain's message when the portal, the one provider asked, cannot show
// a dialog for `reason` (pkr_portal_messages.h).
const portalUnable = (reason) =>
  `No file dialog could be shown: portal: ${reason}.`;

// A session of its own with the stand-in portal on its bus, and this
// process's dialogs pointed at it; `env` is the session's environment with
// the portal alone, for the processes a test starts. `end()` ends both; a
// portal that fails to start takes its session down with it.
async function startFakePortal(name) {
  const session = await startSession({ name });
  let portal;
  try {
    portal = await FakePortal.start(session);
  } catch (error) {
    await session.end();
    throw error;
  }
  useSession(session);
  return {
    session,
    portal,
    env: { ...session.env, ...PORTAL_ONLY },
    end: async () => {
      await portal.end();
      await session.end();
    },
  };
}

// The same for every test of a file: its `session` and `portal` are there
// once the file's `before` has run, and ended after its last test.
// `setUp(fake)` runs once they are.
function useFakePortal(name, setUp = () => {}) {
  const fake = {};
  before(async () => {
    Object.assign(fake, await startFakePortal(name));
    setUp(fake);
  });
  after(async () => {
    if (fake.end) await fake.end();
  });
  return fake;
}

// The position of the options object of each function.
const OPTIONS_POSITION = {
  pickFile: 5, pickFiles: 5, pickDirectory: 4, pickDirectories: 4,
  pickSaveFile: 6,
};

// Calls `name` with `options` at its options position.
function callWithOptions(name, options, leading = []) {
  const args = [...leading];
  const first = name.startsWith('pickDirector') ? [] : [[]];
  while (args.length < first.length) args.push(first[args.length]);
  args.length = Math.max(args.length, OPTIONS_POSITION[name]);
  args[OPTIONS_POSITION[name]] = options;
  return tessaly[name](...args);
}

const FUNCTIONS = ['pickFile', 'pickFiles', 'pickDirectory', 'pickDirectories',
  'pickSaveFile'];

module.exports = {
  tessaly, MODULE_PATH, ROOT, PORTAL_ONLY, portalUnable, useSession,
  startFakePortal, useFakePortal, callWithOptions, FUNCTIONS,
};
