'use strict';
// The GTK chooser provider against programs that are not the chooser, or
// the chooser where it cannot show a dialog: each case loads a copy of the
// module of its own (so that the chain's memory of an unable provider is
// its own), with what the case puts beside it in the chooser's place. A
// program that ends, hangs or says "unable" before it is ready leaves the
// call to the next provider, and the chain names why; from `ready` on, an
// answer that is not the protocol's is a failure with its own message.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { guarded } = require('../../../scripts/guard');
const { isAlive } = require('../../../scripts/session-processes');
const { MODULE_PATH, ROOT } = require('../helpers');
const { PROGRAM_PATH, PROGRAMS, waitForEnd } = require('./gtk-helpers');
const { runCalls, SIGCHLD_HOST } = require('../cli/cli-helpers');

const WORK = path.join(ROOT, 'build', 'gtk-fake-programs');
const NO_DIALOG = 'No file dialog could be shown: ';

let cases = 0;

before(() => {
  // Each copy of the module listens for this process's exit.
  process.setMaxListeners(100);
  fs.rmSync(WORK, { recursive: true, force: true });
  fs.mkdirSync(WORK, { recursive: true });
  // A display the fakes never open; its name is enough for the provider.
  process.env.DISPLAY = ':9999';
  delete process.env.WAYLAND_DISPLAY;
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.TESSALY_LINUX_DIALOG = 'gtk';
});

after(() => fs.rmSync(WORK, { recursive: true, force: true }));

// A copy of the module in a folder of its own, with `program` in the
// chooser's place: nothing (null), the real chooser ('real'), or a shell
// script's text (or a function of the folder that gives it); its path.
function moduleCopyWith(program, { mode = 0o755 } = {}) {
  const dir = path.join(WORK, `case-${++cases}`);
  fs.mkdirSync(dir);
  const copy = path.join(dir, 'tessaly.node');
  fs.copyFileSync(MODULE_PATH, copy);
  const chooser = path.join(dir, 'tessaly-gtk-chooser');
  if (program === 'real') {
    fs.copyFileSync(PROGRAM_PATH, chooser);
  } else if (program !== null) {
    const script = typeof program === 'function' ? program(dir) : program;
    fs.writeFileSync(chooser, `#!/bin/sh\n${script}\n`);
    fs.chmodSync(chooser, mode);
  }
  return copy;
}

function moduleWith(program, options) {
  return require(moduleCopyWith(program, options));
}

// A script that writes these bytes as its output, then runs `then`.
const answering = (bytes, then = '') => (dir) => {
  const file = path.join(dir, 'answer.bin');
  fs.writeFileSync(file, Buffer.from(bytes, 'latin1'));
  return `cat '${file}'\n${then}`;
};

function outcome(promise) {
  return guarded('the call to settle', promise.then((value) => ({ value }),
    (error) => ({ error: error.message })));
}

// NUL-ended fields.
const out = (...fields) => fields.map((f) => `${f}\0`).join('');

test('a program that cannot show a dialog leaves the call to the chain',
  async () => {
    const table = [
      // [what, program, the chain's reason]
      ['no program beside the module', null, 'tessaly-gtk-chooser not found'],
      ['a program that crashes before it is ready', 'kill -SEGV $$',
        'stopped before it was ready'],
      ['a program that exits before it is ready', 'exit 0',
        'stopped before it was ready'],
      ['a program that says GTK 3 is missing',
        answering(out('unable', 'no-gtk')), 'GTK 3 not found'],
      ['a program that cannot open the display',
        answering(out('unable', 'no-display')), 'cannot open display'],
      ['a program that says more after "unable"',
        answering(out('unable', 'no-gtk', 'x')), null],
    ];
    for (const [what, program, reason] of table) {
      const expected = reason === null
        ? { error: 'Could not read the GTK chooser\'s answer.' }
        : { error: `${NO_DIALOG}gtk: ${reason}.` };
      assert.deepEqual(await outcome(moduleWith(program).pickFile([])),
        expected, what);
    }
  });

test('a program that may not be run is passed over for the next provider',
  async () => {
    // Not executable; and the next provider (the portal, with no bus here)
    // is asked in turn.
    const module = moduleWith('exit 0', { mode: 0o644 });
    process.env.TESSALY_LINUX_DIALOG = 'gtk,portal';
    try {
      assert.deepEqual(await outcome(module.pickDirectory()), { error:
        `${NO_DIALOG}gtk: tessaly-gtk-chooser cannot be run; portal: no ` +
        'session bus.' });
    } finally {
      process.env.TESSALY_LINUX_DIALOG = 'gtk';
    }
  });

test('a program that hangs before it is ready is cut off and killed',
  async () => {
    const pidFile = path.join(WORK, 'hung.pid');
    const module = moduleWith(`echo $$ > '${pidFile}'\nexec sleep 600`);
    // The provider waits for `ready` for its start bound (10 s), then
    // kills it; the wait here only guards against a hang.
    assert.deepEqual(await outcome(module.pickSaveFile([])),
      { error: `${NO_DIALOG}gtk: did not start.` });
    const pid = Number(fs.readFileSync(pidFile, 'utf8'));
    assert.ok(pid > 0);
    assert.equal(isAlive(pid), false, 'the hung program still runs');
  });

test('the real program where it cannot show a dialog', async () => {
  const table = [
    // [what, environment, the chain's reason]
    ['no display', { DISPLAY: undefined }, 'no display'],
    ['a display that is not there', { DISPLAY: ':9999' },
      'cannot open display'],
    ['GTK 3 missing', { LD_LIBRARY_PATH: path.join(PROGRAMS, 'no-gtk') },
      'GTK 3 not found'],
  ];
  for (const [what, env, reason] of table) {
    const saved = {};
    for (const [key, value] of Object.entries(env)) {
      saved[key] = process.env[key];
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
    try {
      assert.deepEqual(await outcome(moduleWith('real').pickFiles([])),
        { error: `${NO_DIALOG}gtk: ${reason}.` }, what);
    } finally {
      for (const [key, value] of Object.entries(saved)) {
        if (value === undefined) delete process.env[key];
        else process.env[key] = value;
      }
    }
  }
});

test('once ready, the answer decides, and a bad one is a failure', async () => {
  const table = [
    // [what, output, what the script does after it, the outcome]
    ['a path', out('ready', 'chosen', '1', '/tmp/a b.txt'), '',
      { value: '/tmp/a b.txt' }],
    ['a cancel', out('ready', 'cancelled'), '', { value: null }],
    ['a file name that is not UTF-8',
      out('ready', 'chosen', '1', '/tmp/caf\xe9.txt'), '',
      { error: 'The GTK chooser returned a file name that is not UTF-8.' }],
    ['garbage instead of ready', 'hello world', '',
      { error: 'Could not read the GTK chooser\'s answer.' }],
    ['garbage after ready', out('ready', 'chosen', 'one', '/tmp/a'), '',
      { error: 'Could not read the GTK chooser\'s answer.' }],
    ['two paths for one file', out('ready', 'chosen', '2', '/a', '/b'), '',
      { error: 'Could not read the GTK chooser\'s answer.' }],
    ['a location that is not a local file', out('ready', 'failed',
      'not-local'), '',
    { error: 'The GTK chooser returned a location that is not a local ' +
      'file.' }],
    ['a request it did not understand', out('failed', 'bad-request'), '',
      { error: 'The GTK chooser did not understand the request.' }],
    ['a non-zero exit after ready', out('ready'), 'exit 3',
      { error: 'The GTK chooser ended before it answered.' }],
    ['a crash after ready', out('ready'), 'kill -KILL $$',
      { error: 'The GTK chooser ended before it answered.' }],
    ['a non-zero exit after its answer', out('ready', 'cancelled'), 'exit 1',
      { error: 'The GTK chooser ended before it answered.' }],
    ['an end without an answer', out('ready'), '',
      { error: 'The GTK chooser ended before it answered.' }],
  ];
  for (const [what, bytes, then, expected] of table) {
    const module = moduleWith(answering(bytes, then));
    assert.deepEqual(await outcome(module.pickFile([])), expected, what);
  }
});

test('a host that ignores SIGCHLD, or takes no zombies, changes no outcome',
  async () => {
    // The kernel reaps such a host's children itself: a program that
    // crashed must still be told from one that exited.
    const answer = out('ready', 'chosen', '1', '/tmp/a b.txt');
    const rows = [
      // [what the script does after a whole answer, the outcome]
      ['', { value: '/tmp/a b.txt' }],
      ['kill -SEGV $$', { error: 'The GTK chooser ended before it answered.' }],
      ['exit 3', { error: 'The GTK chooser ended before it answered.' }],
    ];
    for (const mode of ['ignore', 'no-wait']) {
      for (const [then, expected] of rows) {
        const module = moduleCopyWith(answering(answer, then));
        const lines = await runCalls([{ fn: 'pickFile', args: [[]] }],
          { TESSALY_TEST_SIGCHLD: mode }, { module, host: SIGCHLD_HOST });
        assert.deepEqual(lines, [{ host: mode }, expected], `${mode} ${then}`);
      }
    }
  });

test('a program that is not ready when the call is aborted is killed',
  async () => {
    const pidFile = path.join(WORK, 'aborted.pid');
    const module = moduleWith(`echo $$ > '${pidFile}'\nexec sleep 600`);
    // Watched before the call starts the program, so that a pid written at
    // once is not missed.
    const started = whenWritten(pidFile);
    const controller = new AbortController();
    const promise = module.pickFile([], undefined, undefined, undefined,
      undefined, { signal: controller.signal });
    // Checked at once, and that check's failure taken at once too: should
    // the call fail before the abort, that is this test's failure, never an
    // unhandled rejection while the start is awaited.
    const aborted = assert.rejects(promise, { name: 'AbortError' });
    aborted.catch(() => {});  // awaited below
    await guarded('the program to start', started);
    controller.abort();
    await guarded('the abort', aborted);
    await waitForEnd(Number(fs.readFileSync(pidFile, 'utf8')));
  });

// Resolves once `file` holds a whole line; the watch is in place before
// this returns, and a file written already counts.
function whenWritten(file) {
  return new Promise((resolve) => {
    const written = () => fs.existsSync(file) &&
      fs.readFileSync(file, 'utf8').endsWith('\n');
    const watcher = fs.watch(path.dirname(file), () => {
      if (written()) {
        watcher.close();
        resolve();
      }
    });
    if (written()) {
      watcher.close();
      resolve();
    }
  });
}

test('the details asked for come back; bad ones are a failure with their ' +
  'own message, never a path', async () => {
  const filters = [{ name: 'Images', extensions: 'png' },
    { name: 'Text', extensions: 'txt' }];
  const choices = [{ id: 'header', label: 'Header', value: true },
    { id: 'enc', label: 'Encoding', values: [{ id: 'utf8', label: 'UTF-8' },
      { id: 'latin1', label: 'Latin-1' }] }];
  const chosen = (...details) => out('ready', 'chosen', '1', '/tmp/a.csv',
    ...details);
  const failure = (message) => ({ error: `The GTK chooser ${message}` });
  const table = [
    // [what, output, the call's options, the outcome]
    ['the filter and both choices', chosen('filter', '1', 'choice', 'header',
      'false', 'choice', 'enc', 'latin1'), { choices },
    { value: { path: '/tmp/a.csv', filterIndex: 1,
      choices: { header: false, enc: 'latin1' } } }],
    ['All files, the choices in another order', chosen('filter', '2',
      'choice', 'enc', 'utf8', 'choice', 'header', 'true'), { choices },
    { value: { path: '/tmp/a.csv', filterIndex: null,
      choices: { header: true, enc: 'utf8' } } }],
    ['details without choices', chosen('filter', '0'), { details: true },
      { value: { path: '/tmp/a.csv', filterIndex: 0 } }],
    ['a choice the dialog does not have', chosen('filter', '0', 'choice',
      'header', 'true', 'choice', 'enc', 'utf8', 'choice', 'more', 'true'),
    { choices }, failure('answered for a choice the dialog does not have.')],
    ['an item not in the list', chosen('filter', '0', 'choice', 'header',
      'true', 'choice', 'enc', 'ascii'), { choices },
    failure('answered a value the choice does not have.')],
    ['a check box neither true nor false', chosen('filter', '0', 'choice',
      'header', 'yes', 'choice', 'enc', 'utf8'), { choices },
    failure('answered a value the choice does not have.')],
    ['a filter past the last', chosen('filter', '3', 'choice', 'header',
      'true', 'choice', 'enc', 'utf8'), { choices },
    failure('answered a filter the dialog does not have.')],
    ['a choice twice', chosen('filter', '0', 'choice', 'header', 'true',
      'choice', 'enc', 'utf8', 'choice', 'enc', 'latin1'), { choices },
    failure('answered for a choice twice.')],
    ['a choice left out', chosen('filter', '0', 'choice', 'enc', 'utf8'),
      { choices }, failure('did not answer for every choice.')],
    ['no details where they were asked for', chosen(), { choices },
      { error: 'Could not read the GTK chooser\'s answer.' }],
    ['details where none were asked for', chosen('filter', '0'), {},
      { error: 'Could not read the GTK chooser\'s answer.' }],
  ];
  for (const [what, bytes, options, expected] of table) {
    const module = moduleWith(answering(bytes));
    assert.deepEqual(await outcome(module.pickFile(filters, undefined,
      undefined, undefined, undefined, options)), expected, what);
  }
});
