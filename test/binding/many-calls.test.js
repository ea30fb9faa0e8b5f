'use strict';
// 64 calls at once, mixed functions and outcomes, in a process whose pool has
// a thread for each: every call settles with its own outcome and its own
// message, and COM starts and ends balance on every thread.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { MODULE_PATH } = require('./helpers');
const { GUARD_MS } = require('./sim-wait');

const CALLS = 64;

function expected({ i, name, outcome }) {
  const list = name.endsWith('s');
  switch (outcome) {
    case 'chosen': {
      const chosen = [`C:\\calls\\${i}\\a.txt`, `C:\\calls\\${i}\\b.txt`];
      return { value: list ? chosen : chosen[0] };
    }
    case 'cancelled': return { value: null };
    case 'show fails': return { error: 'File dialog box show failed.' };
    case 'folder denied':
      return { error: 'Failed to create ShellItem for setting the default path.' };
    case 'no file-system path':
      // One folder comes back as its parsing name, which every item has.
      if (name === 'pickDirectory') return { value: `::{virtual ${i}}` };
      return { error: list ? 'Could not get file path from shell item.'
        : 'Could not get file path from shell item returned by dialog.' };
    default: throw new Error(outcome);
  }
}

// The fixture's output. Its own wait gives up after GUARD_MS and still
// reports; this kill is for a fixture that hangs after that, so it gets as
// long again.
function runFixture() {
  return new Promise((resolve, reject) => {
    execFile(process.execPath,
      [path.join(__dirname, 'fixtures', 'many-calls.js')], {
        encoding: 'utf8',
        env: { ...process.env, UV_THREADPOOL_SIZE: String(CALLS),
          TESSALY_SIM_MODULE: MODULE_PATH, CALLS: String(CALLS) },
        timeout: 2 * GUARD_MS,
        killSignal: 'SIGKILL',
      }, (error, stdout, stderr) => {
        if (error) {
          error.message += `\nstdout:\n${stdout}\nstderr:\n${stderr}`;
          reject(error);
        } else {
          resolve(stdout);
        }
      });
  });
}

test(`${CALLS} calls at once each settle with their own outcome`, async () => {
  const {
    showingAtOnce, reachingShow, waitFailure, results, audit,
  } = JSON.parse(await runFixture());
  assert.equal(waitFailure, null);
  assert.equal(showingAtOnce, reachingShow, 'dialogs open at the same time');
  assert.equal(results.length, CALLS);
  const outcomes = new Set();
  for (const result of results) {
    const { i, name, outcome, ...settled } = result;
    assert.deepEqual(settled, expected(result), `call ${i} (${name}, ${outcome})`);
    outcomes.add(outcome);
  }
  assert.equal(outcomes.size, 5);
  assert.equal(audit.clean, true, audit.problems);
  // Every open dialog had a pool thread of its own; a thread whose call
  // ended early may have run another. Each call started COM once and ended
  // it once, on its own thread.
  assert.ok(audit.apartments.length >= reachingShow);
  let starts = 0;
  for (const apartment of audit.apartments) {
    assert.equal(apartment.ends, apartment.starts, `thread ${apartment.thread}`);
    starts += apartment.starts;
  }
  assert.equal(starts, CALLS);
});
