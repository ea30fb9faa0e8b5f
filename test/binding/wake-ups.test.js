'use strict';
// The teardown watch wakes only the environments that need it: a Worker,
// whose end gives no event, and an environment where the module cannot
// listen for 'exit' or cannot tell a Worker from the main thread. The main
// thread's dialogs are closed by its 'exit' listener, so its event loop is
// never woken for them, while a Worker's dialogs still close at its end.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { MODULE_PATH } = require('./helpers');
const { guarded } = require('./sim-wait');
const { withTeardownSuppressions } = require('../teardown-suppressions');

const FIXTURE = path.join(__dirname, 'fixtures', 'wake-ups.js');

async function countWakeUps(hide) {
  // The Worker is terminated with its call open.
  const child = spawn(process.execPath, [FIXTURE], {
    env: withTeardownSuppressions({ ...process.env,
      TESSALY_SIM_MODULE: MODULE_PATH, ...(hide && { HIDE: hide }) }),
    stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (data) => { stdout += data; });
  child.stderr.on('data', (data) => { stderr += data; });
  try {
    const [code, signal] = await guarded(`the child (${hide || 'as it is'})`,
      new Promise((resolve) => child.once('close', (...e) => resolve(e))));
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr);
    return JSON.parse(stdout);
  } finally {
    child.kill('SIGKILL');
  }
}

test('while the main thread and a Worker have dialogs open, only the ' +
  'environments that need it are woken', async () => {
  const CASES = [
    { hide: null, mainWoken: false },
    // A runtime that cannot tell a Worker apart: the safe side.
    { hide: 'getBuiltinModule', mainWoken: true },
    // No 'exit' listener: nothing else closes the dialogs at the end.
    { hide: 'listeners', mainWoken: true },
  ];
  for (const { hide, mainWoken } of CASES) {
    const what = hide ? `${hide} hidden` : 'as it is';
    const seen = await countWakeUps(hide);
    // The Worker was woken three times while the main thread's dialog was
    // open too; its dialog closed when it was terminated.
    assert.equal(seen.workerWakeUps, 3, what);
    assert.equal(seen.workerExit, 1, what);
    assert.equal(seen.mainValue, null, what);
    if (mainWoken) {
      assert.ok(seen.mainWakeUps > 0, `${what}: the main thread not woken`);
    } else {
      assert.equal(seen.mainWakeUps, 0, `${what}: the main thread woken`);
    }
  }
});
