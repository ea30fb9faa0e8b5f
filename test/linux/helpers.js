'use strict';
// Shared by the Linux module's script-level tests: which module they load
// (scripts/with-asan.sh-style runs point TESSALY_LINUX_MODULE at the
// sanitized build), the session environment a call sees, and whether the
// binding reads the options object that follows the positional arguments.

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

// Whether this build's binding honours `signal` in the options object: an
// already aborted signal must reject with an AbortError before any bus is
// asked. Without one (no session at all) an unaware binding fails with the
// bus's message instead.
async function bindingHasOptions() {
  const saved = SESSION_KEYS.map((key) => [key, process.env[key]]);
  useSession(null);
  try {
    await callWithOptions('pickFile', { signal: AbortSignal.abort() });
    return false;
  } catch (error) {
    return error.name === 'AbortError';
  } finally {
    for (const [key, value] of saved) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
}

const FUNCTIONS = ['pickFile', 'pickFiles', 'pickDirectory', 'pickDirectories',
  'pickSaveFile'];

module.exports = {
  tessaly, MODULE_PATH, ROOT, useSession, callWithOptions, bindingHasOptions,
  FUNCTIONS, OPTIONS_POSITION,
};
