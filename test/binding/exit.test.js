'use strict';
// A process that exits with dialogs open, by process.exit() or an uncaught
// exception: the module closes every dialog first (the runtime joins its
// pool threads at exit, which a thread in a dialog would never let happen),
// a call still waiting for the pool never shows its dialog, and the process
// ends with its own exit code.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { MODULE_PATH, POOL_SIZE } = require('./helpers');
const { guarded } = require('./sim-wait');

const FIXTURE = path.join(__dirname, 'fixtures', 'exit-with-dialogs.js');

// Runs the fixture to its end; its exit code, the lines it printed, and the
// stand-in's audit that it wrote as it ended.
async function runToExit(end, exitCode, settings = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-exit-'));
  const auditFile = path.join(dir, 'audit.json');
  // A process that exits with calls open leaves them, as the runtime leaves
  // its own state: the exit audit, not the leak checker, tells what matters.
  const asanOptions = process.env.ASAN_OPTIONS === undefined ? {}
    : { ASAN_OPTIONS: `${process.env.ASAN_OPTIONS}:detect_leaks=0` };
  const child = spawn(process.execPath, [FIXTURE], {
    env: { ...process.env, TESSALY_SIM_MODULE: MODULE_PATH, END: end,
      EXIT_CODE: String(exitCode), TESSALY_SIM_EXIT_AUDIT: auditFile,
      ...settings, ...asanOptions },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (data) => { stdout += data; });
  child.stderr.on('data', (data) => { stderr += data; });
  try {
    // 'close', not 'exit': the child's output may still be on its way when
    // it has exited.
    const [code, signal] = await guarded(`the child that should ${end}`,
      new Promise((resolve) => child.once('close', (...e) => resolve(e))));
    const lines = stdout.split('\n').filter(Boolean).map((l) => JSON.parse(l));
    const audit = fs.existsSync(auditFile)
      ? JSON.parse(fs.readFileSync(auditFile, 'utf8')) : null;
    return { code, signal, lines, audit, stderr };
  } finally {
    child.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Every dialog was closed and released on its own thread, its close hook and
// retry timer gone and its close message taken, and COM ended there, before
// the process went.
function assertClosedBeforeExit(audit, what) {
  assert.ok(audit, `${what}: no audit written`);
  assert.equal(audit.liveObjects, 0, what);
  assert.equal(audit.coTaskMemBlocks, 0, what);
  assert.equal(audit.hooks, 0, `${what}: hooks left installed`);
  assert.equal(audit.timers, 0, `${what}: timers left running`);
  assert.equal(audit.postedMessages, 0, `${what}: messages left queued`);
  assert.equal(audit.activationContexts, 0, what);
  assert.equal(audit.activeContexts, 0, what);
  assert.equal(audit.loadedLibraries, 0, what);
  assert.deepEqual(audit.violations, [], what);
  for (const apartment of audit.apartments) {
    assert.equal(apartment.starts, apartment.ends,
      `${what}: COM on thread ${apartment.thread}`);
  }
}

test('exiting with dialogs open closes them and ends with the exit code',
  async () => {
    const ENDINGS = [
      { end: 'exit', exitCode: 7, expectedCode: 7 },
      { end: 'throw', exitCode: 0, expectedCode: 1 },
      // The first dialog's close cannot reach its thread: it is told again
      // before the process goes.
      { end: 'exit', exitCode: 7, expectedCode: 7, failClose: true,
        what: 'exit, a close failing once' },
      { end: 'exit', exitCode: 7, expectedCode: 7, boxes: true,
        what: 'exit with message boxes' },
    ];
    for (const { end, exitCode, expectedCode, failClose, boxes,
      what = end } of ENDINGS) {
      const { code, signal, lines, audit, stderr } = await runToExit(end,
        exitCode, { ...(failClose ? { FAIL_CLOSE: '1' } : {}),
          ...(boxes ? { MESSAGE_BOXES: '1' } : {}) });
      assert.equal(signal, null, `${what}: ${stderr}`);
      assert.equal(code, expectedCode, `${what}: ${stderr}`);
      // Four dialogs showed and the fifth call waited; none settled.
      assert.deepEqual(lines.map((l) => Object.keys(l)[0]),
        failClose ? ['showing', 'posts'] : ['showing'], what);
      assert.equal(lines[0].showing.length, POOL_SIZE, what);
      if (failClose) {
        // One post for each dialog shown, and the one that failed again.
        assert.deepEqual(lines[1].posts,
          ['E_FAIL', ...new Array(POOL_SIZE).fill('S_OK')], what);
      }
      if (end === 'throw') {
        assert.match(stderr, /uncaught, with dialogs open/, what);
      }
      assertClosedBeforeExit(audit, what);
    }
  });

test('the module\'s exit listener runs before the program\'s own, and ' +
  'without prependListener still runs', async () => {
  const CASES = [
    // Added earlier and throwing: it would keep a listener after it from
    // running.
    { settings: { EARLIER_EXIT_LISTENER: 'throw' },
      stderr: /an earlier exit listener throws/ },
    // A runtime without prependListener: the listener is added with on().
    { settings: { WITHOUT_PREPEND_LISTENER: '1' } },
  ];
  for (const { settings, stderr: expectedStderr } of CASES) {
    const what = JSON.stringify(settings);
    const { code, signal, lines, audit, stderr } =
      await runToExit('exit', 7, settings);
    assert.equal(signal, null, `${what}: ${stderr}`);
    assert.equal(code, 7, `${what}: ${stderr}`);
    if (expectedStderr) assert.match(stderr, expectedStderr, what);
    assert.equal(lines[0].showing.length, POOL_SIZE, what);
    assertClosedBeforeExit(audit, what);
  }
});
