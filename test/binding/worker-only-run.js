'use strict';
// Runs fixtures/worker-only.js (a process whose main thread never loads the
// module, only its Workers) to its end, for the binding tests and the Linux
// module's. Resolves with its exit code and signal, its stderr, the threads
// it had before any Worker (`before`) and per step what it reported:
// { open, ended } (`open` for an open step only). `env` is the child's whole
// environment; `onOpen(report, endWorker)` is called when an open step's
// call is open, and `endWorker()` has the child terminate that Worker.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { guarded } = require('../../scripts/guard');
const { withTeardownSuppressions } = require('../teardown-suppressions');

const FIXTURE = path.join(__dirname, 'fixtures', 'worker-only.js');

async function runWorkerOnly(modulePath, steps,
  { env = process.env, onOpen }) {
  // Open steps end an environment with a call still open.
  const child = spawn(process.execPath, [FIXTURE, modulePath, steps.join(',')],
    { env: withTeardownSuppressions(env), stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (data) => { stderr += data; });
  const reports = steps.map(() => ({}));
  let before = null;
  const handled = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const report = JSON.parse(line);
    if ('before' in report) {
      before = report.before;
    } else if ('exitCode' in report) {
      reports[report.step].ended = report;
    } else {
      reports[report.step].open = report;
      handled.push(Promise.resolve(onOpen(report,
        () => child.stdin.write('end\n'))));
    }
  });
  try {
    // 'close', not 'exit': the child's output may still be on its way when
    // it has exited.
    const [code, signal] = await guarded('the Worker-only process to end',
      new Promise((resolve) => child.once('close', (...e) => resolve(e))));
    await Promise.all(handled);
    return { code, signal, stderr, before, reports };
  } finally {
    child.kill('SIGKILL');
  }
}

// What every such run must show: the process ended by itself; while a call
// was open one watch thread ran; after each Worker the module was still
// mapped and the process had the threads it had before any Worker, the
// watch's gone. A settled call settled with `settled` ({ value } or
// { error: message }) and its Worker ended with 0; an open one's Worker was
// terminated (1) and its call never settled.
function checkWorkerOnly(result, steps, settled) {
  const { code, signal, stderr, before, reports } = result;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr);
  assert.equal(before.watchThreads, 0);
  for (const [step, kind] of steps.entries()) {
    const { open, ended } = reports[step];
    const what = `step ${step} (${kind})`;
    if (kind === 'open') {
      assert.equal(open.open, true, `${what}: ${JSON.stringify(open)}`);
      assert.equal(open.watchThreads, 1, `${what}: watch threads while open`);
      assert.deepEqual([ended.exitCode, ended.messages], [1, []], what);
    } else {
      assert.deepEqual([ended.exitCode, ended.messages], [0, [{ settled }]],
        what);
    }
    assert.equal(ended.mapped, true, `${what}: the module was unloaded`);
    assert.deepEqual([ended.threads, ended.watchThreads],
      [before.threads, 0], `${what}: threads running after the Worker`);
  }
}

module.exports = { runWorkerOnly, checkWorkerOnly };
