'use strict';
// The dialog lifecycle against Wine's real Shell: the options object's
// signal and owner, and the end of a process or a Worker with dialogs open.
// node.exe runs scenario-runner.js; this side answers the dialogs, and
// tells node.exe when to abort a call, end a Worker or exit through the
// run's command file, at the moment the test chooses (say, once a window
// has shown). Windows are followed through X events
// (scripts/wine/window-events.js), so a window that shows only for a
// moment is seen too: "no window ever appeared" is checked against every
// window the display had.
//
// Needs Wine, Xvfb and xdotool (scripts/setup-system.sh), node.exe
// (scripts/fetch-node-win.sh), the module and owner_window.exe
// (npm run build:windows); without them it fails, it never skips.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  startSession, toWindowsPath, processesOfPrefix, guarded, ROOT, E2E_DIR,
  NODE_EXE,
} = require('../../scripts/wine/wine-session');
const { createXdo } = require('../../scripts/wine/xdo');
const { followOutcomes } = require('../../scripts/wine/outcomes');
const { followWindows } = require('../../scripts/wine/window-events');
const {
  startRun, checkRun, MODULE, SCENARIO_GUARD_MS,
} = require('./scenario-run');

const OWNER_EXE = path.join(ROOT, 'build', 'windows', 'programs',
  'owner_window.exe');
const NODE16_EXE = path.join(ROOT, 'build', 'node-win-16', 'node.exe');
// The owner window program runs through every run of the file. Those take
// a small part of one scenario's guard when nothing hangs, and a run gives
// up on a scenario that hangs after that guard and fails the rest at once:
// the owner is given that, and as much again for all the rest.
const OWNER_GUARD_MS = 2 * SCENARIO_GUARD_MS;

let session;
let xdo;
let windows;  // every window of the display, as X reports them
let dir;  // the fixture folder, Linux side
let runDir;  // plans, outcomes and owner states
let owner;  // the owner window program, running for the whole file
let closedOwnerHandle;  // the handle of an owner window that has closed

const win = (...parts) => toWindowsPath(path.join(dir, ...parts));
const title = (id) => `tessaly lifecycle ${id} ${process.pid}`;

// --- The owner window --------------------------------------------------------

// Starts owner_window.exe; resolves once it has told its window's handle.
// `states.next` waits for its lines ({ n, window } first, then
// { n, enabled } for every change); `checked` is the number of the last
// line a scenario has looked at: the changes after it are the next
// scenario's. `stop()` ends the program.
async function startOwner(name) {
  const stateFile = path.join(runDir, `${name}.jsonl`);
  const stopFile = path.join(runDir, `${name}.stop`);
  // It lives as long as the file's runs; the session ends it otherwise.
  const run = session.spawnWine(OWNER_EXE, [title(name),
    toWindowsPath(stateFile), toWindowsPath(stopFile)],
  { name, timeoutMs: OWNER_GUARD_MS });
  const states = followOutcomes(stateFile, run.done);
  const { window } = await states.next((e) => 'window' in e,
    { what: `the handle of ${name}` });
  return {
    handle: String(window),
    states,
    checked: 1,
    async stop() {
      fs.writeFileSync(stopFile, '');
      const result = await guarded(`end of ${name}`, run.done);
      assert.equal(result.code, 0, `${name}: ${result.stderr}`);
    },
  };
}

before(async () => {
  for (const file of [MODULE, NODE_EXE, NODE16_EXE, OWNER_EXE]) {
    assert.ok(fs.existsSync(file), `${file} is missing: run npm test's setup`);
  }
  fs.mkdirSync(path.join(E2E_DIR, 'tmp'), { recursive: true });
  dir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'lifecycle-'));
  runDir = fs.mkdtempSync(path.join(E2E_DIR, 'tmp', 'lifecycle-runs-'));
  fs.writeFileSync(path.join(dir, 'alpha.txt'), 'alpha\n');
  session = await startSession({ log: (text) => console.log(`# ${text}`) });
  xdo = createXdo(session);
  windows = await followWindows(session);
  // A window that existed and has closed: its handle names no window now.
  const closed = await startOwner('closed-owner');
  closedOwnerHandle = closed.handle;
  await closed.stop();
  owner = await startOwner('owner');
});

after(async () => {
  windows?.close();
  if (session) await session.end();
  assert.deepEqual(processesOfPrefix(), [], 'Wine processes left running');
  for (const folder of [dir, runDir]) {
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  }
});

// --- A run of scenarios in one node.exe --------------------------------------

// What the driver of one scenario uses: its windows, its outcome lines and
// its commands. `over` aborts once every call of the scenario has settled.
function sceneOf(run, id, over) {
  const mine = (predicate) => (e) => e.id === id && predicate(e);
  const outcomeOf = (call) => mine((e) => e.call === call && !('event' in e));
  const outcome = (call) => run.outcomes.next(outcomeOf(call),
    { what: `the outcome of ${id} call ${call}` });
  return {
    outcome,
    // The showing of the window with this title, once it has shown. The
    // wait fails when the scenario is over first, or when `call` (the call
    // whose window it is) settles first.
    async shown(windowTitle, call) {
      const settled = new AbortController();
      const signal = AbortSignal.any([over, run.ended, settled.signal]);
      if (call !== undefined) {
        run.outcomes.next(outcomeOf(call), { signal }).then((e) =>
          settled.abort(new Error(`${id} call ${call} settled before its ` +
            `window showed: ${JSON.stringify(e)}`)), () => {});
      }
      try {
        return await windows.waitForShown(windowTitle, { signal });
      } finally {
        settled.abort();
      }
    },
    // Every window shown (titles[i] is call i's), then synced: each dialog
    // has come to its loop.
    async allShown(titles) {
      const showings = [];
      for (const [call, t] of titles.entries()) {
        showings.push(await this.shown(t, call));
      }
      for (const showing of showings) await xdo.sync(showing.id);
      return showings;
    },
    // Also after node.exe has ended: X ends its windows with it.
    gone: (showing) => windows.waitForGone(showing),
    // Sends the command for this scenario (and call); resolves with the
    // line node.exe wrote back once it ran it. `release` ends the scenario.
    async command(command, call) {
      run.command({ command, id, call });
      return run.outcomes.next(mine((e) => e.event === 'command' &&
        e.command === command && e.call === call),
      { what: `${command} of ${id} call ${call}` });
    },
    // Whether the call's outcome came in the same turn as the command that
    // settled it: its line is written before the command's.
    settledBy(call, commandLine) {
      const lines = run.outcomes.seen;
      const settled = lines.findIndex(outcomeOf(call));
      return settled !== -1 && settled < lines.indexOf(commandLine);
    },
    outcomes: (call) => run.outcomes.seen.filter(outcomeOf(call)),
  };
}

// Checks a call's outcome line against what is expected of it:
// { value }, { error: message }, { aborted: name of the cause } or
// { workerExit: code }.
function checkOutcome(got, expected, what) {
  if ('aborted' in expected) {
    assert.deepEqual(got.error && {
      name: got.error.name, code: got.error.code, message: got.error.message,
      isError: got.error.isError, causeIsReason: got.error.causeIsReason,
      causeName: got.error.causeName,
    }, { name: 'AbortError', code: 'ABORT_ERR',
      message: 'The operation was aborted', isError: true,
      causeIsReason: true, causeName: expected.aborted }, what);
  } else if ('error' in expected) {
    assert.equal(got.error?.message, expected.error, what);
    assert.equal(got.error.name, 'Error', what);
  } else if ('workerExit' in expected) {
    assert.equal(got.workerExit, expected.workerExit, what);
  } else {
    assert.ok(!('error' in got), `${what}: ${JSON.stringify(got.error)}`);
    assert.deepEqual(got.value, expected.value, what);
  }
}

// Runs each scenario as a subtest: { id, calls, drive(scene), expected,
// neverShown?, awaitRelease? } (with awaitRelease, the next scenario starts
// only once the driver is done with this one, not when its calls settle).
// When one fails, node.exe is ended at once and the rest fail without
// waiting for dialogs nobody answers.
async function runScenarios(t, name, all, { exe = NODE_EXE } = {}) {
  // TESSALY_E2E_ONLY=id[,id...] runs only those scenarios, to chase one.
  const only = process.env.TESSALY_E2E_ONLY?.split(',');
  const scenarios = only ? all.filter((s) => only.includes(s.id)) : all;
  const run = startRun(session, runDir, name,
    scenarios.map(({ id, calls, awaitRelease }) =>
      ({ id, calls, awaitRelease })), { exe });
  await checkRun(t, run, xdo, scenarios,
    (scenario) => checkScenario(run, scenario));
}

async function checkScenario(run, scenario) {
  const { id } = scenario;
  await run.outcomes.next((e) => e.id === id && e.event === 'started',
    { what: `start of ${id}` });
  const done = run.outcomes.next((e) => e.id === id && e.event === 'done',
    { timeoutMs: SCENARIO_GUARD_MS, what: `end of ${id}` });
  const over = new AbortController();
  done.then(() => over.abort(new Error(`every call of ${id} settled while ` +
    'the user was still waiting for a window')), (e) => over.abort(e));
  await scenario.drive(sceneOf(run, id, over.signal));
  await done;
  const outcomes = run.outcomes.seen.filter((e) =>
    e.id === id && 'call' in e && !('event' in e));
  // Exactly one outcome per call, whatever was done to it after it settled.
  assert.deepEqual(outcomes.map((e) => e.call).sort((a, b) => a - b),
    scenario.expected.map((_, call) => call), `${id}: one outcome per call`);
  for (const [call, expected] of scenario.expected.entries()) {
    checkOutcome(outcomes.find((e) => e.call === call), expected,
      `${id} call ${call}`);
  }
  for (const never of scenario.neverShown ?? []) {
    assert.deepEqual(windows.everShown(never), [], `${never} showed`);
  }
}

// --- What a user does --------------------------------------------------------

async function cancel(showing) {
  await xdo.focus(showing.id);
  await xdo.key('Escape');
}

async function choose(showing, text) {
  await xdo.typeIntoNameBox(showing.id, text);
  await xdo.key('Return');
}

// --- The scenarios -----------------------------------------------------------

const FUNCTIONS = ['pickFile', 'pickFiles', 'pickDirectory',
  'pickDirectories', 'pickSaveFile'];

// A call of `fn` with the title `t`, opening in the fixture folder, and the
// options of `extra` (see scenario-call.js).
function callOf(fn, t, extra = {}) {
  const args = fn === 'pickSaveFile' ? [[], win(), 'saved.txt', t]
    : fn.startsWith('pickDirector') ? [win(), t] : [[], win(), t];
  return { fn, args, ...extra };
}

function abortScenarios() {
  const list = [];
  const add = (scenario) => list.push(scenario);

  add({
    id: 'abort-shown',
    calls: [callOf('pickFile', title('abort-shown'), { signal: 'open' })],
    async drive(scene) {
      const [showing] = await scene.allShown([title('abort-shown')]);
      const abort = await scene.command('abort', 0);
      assert.ok(scene.settledBy(0, abort), 'rejected at once by the abort');
      await scene.gone(showing);
    },
    expected: [{ aborted: 'Error' }],
  });

  // Signals that abort before the call, and in the call's own tick, on
  // every function: they reject, and no window ever shows (five calls of
  // the same tick also keep one of them waiting for the pool). A call made
  // after them shows its window, then the user cancels it.
  const never = [];
  const neverCalls = [];
  for (const signal of ['aborted', 'at-once']) {
    for (const fn of FUNCTIONS) {
      never.push(title(`never ${signal} ${fn}`));
      neverCalls.push(callOf(fn, never.at(-1), { signal,
        reason: fn === 'pickFiles' ? 'default' : undefined }));
    }
  }
  add({
    id: 'abort-before-show',
    calls: [...neverCalls, callOf('pickDirectory', title('after never'))],
    async drive(scene) {
      await cancel(await scene.shown(title('after never'), never.length));
    },
    expected: [...neverCalls.map((c) => ({
      aborted: c.reason === 'default' ? 'AbortError' : 'Error' })),
    { value: null }],
    neverShown: never,
  });

  // The pool's four threads hold dialogs; a fifth call waits for one and is
  // aborted there: it rejects at once while the four stay open, and is
  // never shown, not even once the four have closed.
  const holders = FUNCTIONS.slice(0, 4).map((fn, i) =>
    callOf(fn, title(`hold ${i}`), { signal: 'open' }));
  add({
    id: 'abort-queued',
    calls: [...holders,
      callOf('pickSaveFile', title('queued'), { signal: 'open' })],
    async drive(scene) {
      const held = await scene.allShown(holders.map((c) => c.args.at(-1)));
      const abort = await scene.command('abort', 4);
      assert.ok(scene.settledBy(4, abort), 'rejected at once by the abort');
      for (const [call, showing] of held.entries()) {
        assert.equal(showing.goneAt, null, `hold ${call} closed`);
        assert.deepEqual(scene.outcomes(call), [], `hold ${call} settled`);
      }
      for (const [call, showing] of held.entries()) {
        await scene.command('abort', call);
        await scene.gone(showing);
      }
    },
    expected: [...holders.map(() => ({ aborted: 'Error' })),
      { aborted: 'Error' }],
    neverShown: [title('queued')],
  });

  // Nothing of the aborted dialogs stays behind: four dialogs show at once
  // again, one on every thread of the pool, and stay open until each is
  // closed; the last of them takes the user's choice.
  const again = ['pickFile', 'pickDirectory', 'pickSaveFile', 'pickFiles']
    .map((fn, i) => callOf(fn, title(`again ${i}`), { signal: 'open' }));
  add({
    id: 'after-aborts',
    calls: again,
    async drive(scene) {
      const open = await scene.allShown(again.map((c) => c.args.at(-1)));
      for (let call = 1; call < open.length; call += 1) {
        assert.deepEqual(scene.outcomes(0), [], 'the last one settled');
        await scene.command('abort', call);
        await scene.gone(open[call]);
      }
      assert.equal(open[0].goneAt, null);
      await choose(open[0], win('alpha.txt'));
      await scene.gone(open[0]);
    },
    expected: [{ value: win('alpha.txt') }, { aborted: 'Error' },
      { aborted: 'Error' }, { aborted: 'Error' }],
  });

  // A Worker ends with a dialog open: that dialog closes, terminate()
  // settles, and a dialog of the main thread open at the same time stays.
  add({
    id: 'worker-ends',
    calls: [{ worker: true, ...callOf('pickDirectory', title('worker')) },
      callOf('pickFile', title('main beside worker'))],
    async drive(scene) {
      const [inWorker, inMain] = await scene.allShown([title('worker'),
        title('main beside worker')]);
      await scene.command('terminate', 0);
      await scene.gone(inWorker);
      await scene.outcome(0);
      // Still there once the Worker has ended: its thread answers (a
      // destroyed window would fail the ping), and X has reported nothing
      // gone up to then.
      await xdo.sync(inMain.id);
      await windows.sync();
      assert.equal(inMain.goneAt, null, 'the main thread\'s dialog closed');
      await cancel(inMain);
    },
    expected: [{ workerExit: 1 }, { value: null }],
  });

  // The options on every function: an owner (as a bigint or as a Buffer's
  // bytes) is disabled while its dialog is open and enabled again once it
  // has closed, whether the user closed it or the signal; an abort after
  // the user's answer changes nothing.
  const rows = [
    ['pickFile', 'bigint', 'cancel', { value: null }],
    ['pickFiles', 'buffer', 'choose', { value: [win('alpha.txt')] }],
    ['pickDirectory', 'bigint', 'abort', { aborted: 'Error' }],
    ['pickDirectories', 'buffer', 'abort', { aborted: 'AbortError' }],
    ['pickSaveFile', 'buffer', 'choose', { value: win('new name.txt') }],
  ];
  for (const [fn, form, close, expected] of rows) {
    const id = `owned-${fn}`;
    add({
      id,
      calls: [callOf(fn, title(id), { signal: 'open',
        owner: { [form]: owner.handle },
        reason: expected.aborted === 'AbortError' ? 'default' : undefined })],
      async drive(scene) {
        // The dialog may have disabled its owner already.
        const changes = (e) => e.n > owner.checked;
        const [showing] = await scene.allShown([title(id)]);
        await owner.states.next((e) => changes(e) && !e.enabled,
          { what: 'disabling of the owner' });
        assert.deepEqual(scene.outcomes(0), []);
        if (close === 'abort') {
          await scene.command('abort', 0);
        } else if (close === 'cancel') {
          await cancel(showing);
        } else {
          await choose(showing, fn === 'pickFiles' ? win('alpha.txt')
            : win('new name.txt'));
        }
        await scene.outcome(0);
        await scene.gone(showing);
        await owner.states.next((e) => changes(e) && e.enabled,
          { what: 'enabling of the owner' });
        const seen = owner.states.seen.filter(changes);
        owner.checked = seen.at(-1).n;
        assert.deepEqual(seen.map((e) => e.enabled), [false, true]);
        if (close !== 'abort') await scene.command('abort', 0);
        await scene.command('release');
      },
      expected: [expected],
      // The owner's changes after this scenario's are another's.
      awaitRelease: true,
    });
  }

  // An owner that is no window (any more): the Shell shows nothing and the
  // call fails, in both forms.
  const orphans = ['bigint', 'buffer'].map((form) => callOf('pickFile',
    title(`orphan ${form}`), { owner: { [form]: closedOwnerHandle } }));
  add({
    id: 'owner-not-a-window',
    calls: orphans,
    async drive() {},
    expected: orphans.map(() => ({
      error: 'Could not get shell item from dialog.' })),
    neverShown: orphans.map((c) => c.args.at(-1)),
  });

  return list;
}

test('a signal closes the dialog or keeps it from showing; an owner is ' +
  'disabled while its dialog is open', async (t) => {
  const scenarios = abortScenarios();
  await runScenarios(t, 'lifecycle', scenarios);
  // Windows that must never show, checked again after the whole run.
  for (const never of scenarios.flatMap((s) => s.neverShown ?? [])) {
    assert.deepEqual(windows.everShown(never), [], `${never} showed`);
  }
});

// The oldest node.exe the package supports (scripts/fetch-node-win.sh puts
// it beside today's): a user's answer, and an abort.
test('node.exe 16 answers one dialog and aborts another', async (t) => {
  const [abortShown] = abortScenarios();
  const answered = title('node 16 answered');
  await runScenarios(t, 'node16', [{
    id: 'node16-answered',
    calls: [callOf('pickFile', answered)],
    async drive(scene) {
      const [showing] = await scene.allShown([answered]);
      await choose(showing, win('alpha.txt'));
      await scene.gone(showing);
    },
    expected: [{ value: win('alpha.txt') }],
  }, abortShown], { exe: NODE16_EXE });
});

// node.exe ends with dialogs open, and calls still waiting for the pool
// (more calls than its four threads): it ends with the code of its end,
// every window goes, and a waiting call never shows one.
test('process.exit() and an uncaught exception close the open dialogs',
  async (t) => {
    const rows = [
      { end: 'exit', code: 7, calls: 2 },
      { end: 'throw', code: 1, calls: 5 },
    ];
    for (const { end, code, calls: count } of rows) {
      await t.test(`${end} with ${count} calls`, async () => {
        const id = `end-${end}`;
        const calls = Array.from({ length: count }, (_, i) =>
          callOf(FUNCTIONS[i], title(`${id} ${i}`)));
        const open = calls.slice(0, 4).map((c) => c.args.at(-1));
        const run = startRun(session, runDir, id, [{ id, calls }]);
        try {
          const scene = sceneOf(run, id, new AbortController().signal);
          const showings = await scene.allShown(open);
          run.command(end === 'exit' ? { command: 'exit', code }
            : { command: 'throw', message: `${id} uncaught` });
          const result = await guarded(`end of node.exe (${end})`, run.done);
          assert.equal(result.code, code,
            `exit code; stderr:\n${result.stderr}`);
          if (end === 'throw') {
            assert.match(result.stderr, /end-throw uncaught/);
          }
          for (const showing of showings) await scene.gone(showing);
          await run.outcomes.next((e) => e.event === 'exiting',
            { what: 'the exit' });
          // The calls never settle: their environment has ended.
          assert.deepEqual(run.outcomes.seen.filter((e) => 'call' in e), []);
          for (const c of calls.slice(4)) {
            assert.deepEqual(windows.everShown(c.args.at(-1)), [],
              'a waiting call showed its dialog');
          }
        } finally {
          run.kill();
          await run.done.catch(() => {});
        }
      });
    }
  });
