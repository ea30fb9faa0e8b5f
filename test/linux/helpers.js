'use strict';
// Shared by the Linux module's script-level tests: which module they load
// (scripts/with-asan.sh-style runs point TESSALY_LINUX_MODULE at the
// sanitized build), the session environment a call sees, and calls with an
// options object after the positional arguments.

const path = require('node:path');
const { ROOT } = require('../../scripts/portal/portal-session');

const MODULE_PATH = path.resolve(ROOT,
  process.env.TESSALY_LINUX_MODULE || 'build/linux/tessaly.node');
const tessaly = require(MODULE_PATH);

// The environment keys that decide which bus and display a dialog uses.
const SESSION_KEYS = ['DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
  'DISPLAY'];

// Points this process's dialogs at a session (the backend reads the
// environment at each call), or at none with `null`.
function useSession(session) {
  for (const key of SESSION_KEYS) {
    if (session && session.env[key] !== undefined) {
      process.env[key] = session.env[key];
    } else {
      delete process.env[key];
    }
  }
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
  tessaly, MODULE_PATH, ROOT, useSession, callWithOptions,
  FUNCTIONS, OPTIONS_POSITION,
};
