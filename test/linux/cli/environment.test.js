'use strict';
// The environment a call's tool runs in, and what the call looks up, is the
// calling thread's `process.env` at the call: the main thread may change its
// environment while dialogs run on the pool's threads, and a Worker with an
// `env` of its own has its calls follow that one.

// Under the sanitizers the node processes started here need their
// runtimes preloaded, as this one has them (cli-helpers takes the variable
// out of this process's environment, for the tools).
const PRELOAD = process.env.LD_PRELOAD;

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { tessaly, MODULE_PATH } = require('../helpers');
const { guarded } = require('../../../scripts/guard');
const { StandIn, withEnv } = require('./cli-helpers');

const STRESS = path.join(__dirname, 'fixtures', 'environment-stress.js');

const cleanups = [];
after(() => {
  for (const cleanup of cleanups) cleanup();
});

// Runs the stress fixture in a node process of its own; resolves with its
// exit code, its one line of outcomes and what it wrote to stderr (where a
// sanitizer reports).
function runStress(settings) {
  const env = { ...process.env };
  if (PRELOAD !== undefined) env.LD_PRELOAD = PRELOAD;
  return guarded('the stress run to end', new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [STRESS,
      JSON.stringify({ module: MODULE_PATH, ...settings })],
    { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (data) => { out += data; });
    child.stderr.on('data', (data) => { err += data; });
    child.once('error', reject);
    child.once('close', (code, signal) => resolve({ code, signal, out, err }));
  }));
}

test('the main thread adds variables while four calls at a time run: ' +
  'each call cancels, and nothing reads a freed environment', async () => {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-env-'));
  cleanups.push(() => fs.rmSync(bin, { recursive: true, force: true }));
  // zenity's cancel, as the provider asks for it.
  fs.writeFileSync(path.join(bin, 'zenity'), '#!/bin/sh\nexit 70\n',
    { mode: 0o755 });
  const rounds = 10;
  const result = await runStress({ bin, rounds, padding: 2000,
    changeMs: 20 });
  assert.equal(result.code, 0,
    `ended with ${result.code ?? result.signal}: ${result.err}`);
  assert.doesNotMatch(result.err, /Sanitizer/);
  assert.deepEqual(JSON.parse(result.out),
    { cancelled: rounds * 4, others: [] });
});

// A Worker with an `env` of its own, which points at a stand-in zenity, and
// the main thread with zenity nowhere: each thread's call follows its own.
test('a Worker\'s own env decides its calls, the main thread\'s its own',
  async () => {
    const standIn = new StandIn(['zenity']);
    cleanups.push(() => standIn.end());
    standIn.plan('answer', 0, '/worker/choice\n');
    const workerEnv = { ...process.env, ...standIn.env(),
      TESSALY_LINUX_DIALOG: 'zenity', DISPLAY: ':4343',
      TESSALY_WORKER_ONLY: 'worker' };
    delete workerEnv.WAYLAND_DISPLAY;
    const script = `
      const { parentPort, workerData } = require('node:worker_threads');
      require(workerData).pickFile([]).then(
        (value) => parentPort.postMessage({ value }),
        (error) => parentPort.postMessage({ error: error.message }));`;
    await withEnv({ TESSALY_LINUX_DIALOG: 'portal',
      DBUS_SESSION_BUS_ADDRESS: undefined, XDG_RUNTIME_DIR: undefined,
      DISPLAY: ':4242', TESSALY_WORKER_ONLY: undefined }, async () => {
      const worker = new Worker(script, { eval: true, env: workerEnv,
        workerData: MODULE_PATH });
      const message = new Promise((resolve, reject) => {
        worker.once('message', resolve);
        worker.once('error', reject);
      });
      const ended = new Promise((resolve) => worker.once('exit', resolve));
      try {
        const mainCall = tessaly.pickFile([]).then((value) => ({ value }),
          (error) => ({ error: error.message }));
        assert.deepEqual(await guarded('the Worker\'s call', message),
          { value: '/worker/choice' });
        assert.deepEqual(await guarded('the main thread\'s call', mainCall),
          { error: 'No file dialog could be shown: portal: no session bus.' });
      } finally {
        await worker.terminate();
        await ended;
      }
    });
    const [record] = standIn.records();
    assert.equal(standIn.records().length, 1);
    assert.equal(record.env.DISPLAY, ':4343');
    assert.equal(record.env.TESSALY_WORKER_ONLY, 'worker');
    assert.equal(record.env.PATH, workerEnv.PATH);
  });

// What the tool's environment is made of: each string entry of the call's
// `process.env` (here an object a script put in its place) and the tool's
// own settings; nothing of the process's environment, and nothing that an
// environment cannot hold.
test('the tool gets the call\'s process.env as it is, and no more',
  async () => {
    const standIn = new StandIn(['zenity']);
    cleanups.push(() => standIn.end());
    standIn.plan('answer', 70);
    const real = process.env;
    process.env.TESSALY_PROCESS_ONLY = 'process';
    process.env = {
      ...standIn.env(real), TESSALY_LINUX_DIALOG: 'zenity', DISPLAY: ':4444',
      EMPTY: '', NUMBER: 5, 'ÜNÏ': 'é', UNSET: undefined, 'NAME=WITH': 'x',
      '': 'nameless', NUL: 'a\0b',
    };
    try {
      assert.equal(await guarded('the call', tessaly.pickFile([])), null);
    } finally {
      process.env = real;
      delete process.env.TESSALY_PROCESS_ONLY;
    }
    const records = standIn.records();
    assert.equal(records.length, 1);
    assert.deepEqual(records[0].env, {
      ...standIn.env(real), TESSALY_LINUX_DIALOG: 'zenity', DISPLAY: ':4444',
      EMPTY: '', NUMBER: '5', 'ÜNÏ': 'é', ZENITY_CANCEL: '70',
      ZENITY_ESC: '71',
    });
  });
