'use strict';
// Closing portal dialogs from another thread with the backend alone
// (closer_probe runs each dialog on a thread of its own, under a closer, as
// the binding does): the request is closed from the connection that made
// it, whether the portal has replied or not, and only that dialog ends.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { ROOT, startFakePortal } = require('../helpers');
const { guarded } = require('../../../scripts/guard');

const PROBE = path.join(ROOT, process.env.TESSALY_LINUX_PROGRAMS ||
  'build/linux/programs', 'closer_probe');

let fake;
let portal;
let probe;
const results = new Map();  // id -> { promise, resolve } of its result
let probeExited;

// Dialog `id`'s result to come, made by whichever comes first: the
// probe's report or a wait for it.
function resultEntry(id) {
  if (!results.has(id)) {
    let resolve;
    const promise = new Promise((settle) => { resolve = settle; });
    results.set(id, { promise, resolve });
  }
  return results.get(id);
}

// The probe's result for dialog `id`, as soon as it reports it.
function resultOf(id) {
  return guarded(`the probe's result for ${id}`, resultEntry(id).promise);
}

// The portal's call for dialog `id`; the probe's failure, should the dialog
// end without reaching the portal (the chain's "No file dialog could be
// shown"), fails the wait at once instead.
function callOf(id) {
  return portal.callOf(resultOf(id).then((result) => {
    if (result.result === 'Failed') throw new Error(result.error);
    return result;
  }));
}

before(async () => {
  fake = await startFakePortal('closer');
  portal = fake.portal;
  // scripts/portal/valgrind-linux.sh runs the probe under memcheck, with
  // the command given here; its errors fail the probe's exit code, which the
  // last case checks.
  const memcheck = process.env.TESSALY_CLOSER_PROBE_VALGRIND;
  const [command, ...args] = memcheck ? [...memcheck.split(' '), PROBE] :
    [PROBE];
  probe = spawn(command, args, { env: fake.env,
    stdio: ['pipe', 'pipe', 'inherit'] });
  probeExited = new Promise((resolve) => probe.once('exit', resolve));
  readline.createInterface({ input: probe.stdout }).on('line', (line) => {
    const result = JSON.parse(line);
    resultEntry(result.id).resolve(result);
  });
});

after(async () => {
  if (probe && probe.exitCode === null) probe.kill('SIGKILL');
  if (fake) await fake.end();
});

const send = (line) => probe.stdin.write(`${line}\n`);

test('closing a shown dialog sends Request.Close and cancels it', async () => {
  const functions = ['pickFile', 'pickFiles', 'pickDirectory',
    'pickDirectories', 'pickSaveFile'];
  for (const [i, fn] of functions.entries()) {
    for (const plan of ['handle', 'silent']) {
      const id = `${fn}-${plan}-${i}`;
      portal.plan(plan);
      send(`open ${id} ${fn}`);
      const call = await callOf(id);
      send(`close ${id}`);
      assert.deepEqual(await resultOf(id), { id, result: 'Cancelled',
        paths: [] });
      const close = await portal.next('close');
      assert.deepEqual([close.handle, close.sender], [call.handle, call.sender],
        id);
      assert.equal((await portal.next('client-gone')).name, call.sender);
    }
  }
});

test('closing one of several open dialogs ends that one alone', async () => {
  const calls = {};
  for (const id of ['a', 'b', 'c']) {
    send(`open ${id} pickFile`);
    const call = await callOf(id);
    calls[id] = call;
  }
  send('close b');
  assert.equal((await resultOf('b')).result, 'Cancelled');
  assert.equal((await portal.next('close')).sender, calls.b.sender);
  portal.respond(calls.a.handle, 0, 'file:///tmp/a');
  portal.respond(calls.c.handle, 0, 'file:///tmp/c');
  assert.deepEqual((await resultOf('a')).paths, ['/tmp/a']);
  assert.deepEqual((await resultOf('c')).paths, ['/tmp/c']);
  // Closing a dialog that has ended does nothing.
  send('close a');
  send('quit');
  assert.equal(await guarded('the probe to exit', probeExited), 0);
  assert.deepEqual(portal.pending('close'), []);
});
