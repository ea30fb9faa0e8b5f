'use strict';
// A process whose only users of the module are Workers, one after another:
// the runtime unloads such a module when its last Worker ends, so no thread
// of ours may still run in it then, and it must stay loaded while one may.
// Each Worker ends as soon as its call settles, or is terminated while its
// call is still open (its dialog held and showing). (The sim build holds
// symbols the C library never unloads, so here it is the threads that show
// a fault; the Linux module's test shows the unloading too.)

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { MODULE_PATH } = require('./helpers');
const { runWorkerOnly, checkWorkerOnly } = require('./worker-only-run');

const STEPS = ['settle', 'open', 'settle', 'settle', 'open', 'open', 'settle'];

test('only Workers load the module, one after another: it stays loaded ' +
  'and no thread of ours outlives their calls', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-worker-only-'));
  const auditFile = path.join(dir, 'audit.json');
  try {
    const result = await runWorkerOnly(MODULE_PATH, STEPS,
      { env: { ...process.env, TESSALY_SIM_EXIT_AUDIT: auditFile },
        onOpen: (report, endWorker) => endWorker() });
    // An unscripted user cancels at once.
    checkWorkerOnly(result, STEPS, { value: null });
    // The module's one copy saw every Worker's dialogs: each was closed and
    // released on its own thread, with COM ended there.
    const audit = JSON.parse(fs.readFileSync(auditFile, 'utf8'));
    assert.equal(audit.liveObjects, 0);
    assert.equal(audit.coTaskMemBlocks, 0);
    assert.equal(audit.hooks, 0);
    assert.equal(audit.timers, 0);
    assert.deepEqual(audit.violations, []);
    for (const apartment of audit.apartments) {
      assert.equal(apartment.starts, apartment.ends,
        `COM on thread ${apartment.thread}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
