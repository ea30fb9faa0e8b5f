'use strict';
// The zenity and kdialog providers against a recording stand-in of each
// tool, first on PATH: the arguments that belong to one tool alone (every
// setting is a row of the behaviour table, test/linux/behaviour), the exit
// codes of a cancel, an Escape and an error, answers good and bad, a tool
// that hangs until an abort ends it, and why a tool cannot show a dialog.
// The display is only named (the stand-in opens none).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tessaly, callWithOptions } = require('../helpers');
const { guarded, settledSignal } = require('../../../scripts/guard');
const {
  StandIn, until, reaped, runCalls, withEnv,
} = require('./cli-helpers');

const baseEnv = { ...process.env };
let standIn;
let folder;
let restoreEnv;

before(() => {
  standIn = new StandIn(['zenity', 'kdialog']);
  folder = path.join(standIn.dir, 'files é');
  fs.mkdirSync(folder);
  const entries = { ...standIn.env(), DISPLAY: ':4242',
    WAYLAND_DISPLAY: undefined };
  restoreEnv = {};
  for (const [key, value] of Object.entries(entries)) {
    restoreEnv[key] = process.env[key];
    if (value === undefined) delete process.env[key];
    else process.env[key] = value;
  }
});

after(() => {
  for (const [key, value] of Object.entries(restoreEnv)) {
    if (value === undefined) delete process.env[key];
    else process.env[key] = value;
  }
  standIn.end();
});

const owner = 0x400007n;

// Each row: the call, and the tool's arguments (after its name).
function call(fn, args, options) {
  return options ? callWithOptions(fn, options, args) : tessaly[fn](...args);
}

// Runs a row with `tool` and returns the arguments the stand-in got (a
// --version run before it is taken apart).
async function argumentsOf(tool, [fn, args, options]) {
  return withEnv({ TESSALY_LINUX_DIALOG: tool }, async () => {
    const value = await guarded(fn, call(fn, args, options));
    assert.equal(value, null, 'the stand-in cancels');
    let record = await standIn.next();
    const runs = [record];
    while (record.argv[0] === '--version') runs.push(record = await standIn.next());
    return runs;
  });
}

// Every setting as each tool's arguments is a row of the behaviour table
// (test/linux/behaviour); here, what belongs to one tool alone.
test('zenity: texts it cannot hold as they are, a name without a folder, ' +
  'cancel codes in its environment, its version asked once', async () => {
  standIn.skipAll();
  standIn.plan('answer', 70);
  const all = '--file-filter=All files | *';
  const rows = [
    // Its separator inside a filter's name shows as a broken bar, a space
    // in a pattern (its pattern separator) matches as any character.
    [['pickFiles', [[{ name: 'a|b', extensions: 't x' }]]],
      ['--file-selection', '--multiple', '--separator=//',
        '--file-filter=a\u00a6b | *.[tT]?[xX]', all]],
    // zenity takes a name without a folder as it is.
    [['pickSaveFile', [[], undefined, 'r 1.csv']],
      ['--file-selection', '--save', '--confirm-overwrite', '--separator=//',
        '--filename=r 1.csv', all]],
    [['pickFile', [[]], { owner }],
      ['--file-selection', '--separator=//', all, '--attach=4194311',
        '--modal']],
  ];
  const runs = [];
  for (const [row, expected] of rows) {
    const got = await argumentsOf('zenity', row);
    runs.push(...got);
    assert.deepEqual(got[got.length - 1].argv, expected, row[0]);
  }
  const dialogs = runs.filter((r) => r.argv[0] !== '--version');
  assert.equal(dialogs.length, rows.length);
  for (const { env } of dialogs) {
    assert.equal(env.ZENITY_CANCEL, '70');
    assert.equal(env.ZENITY_ESC, '71');
    assert.equal(env.TESSALY_STAND_IN_DIR, standIn.dir, 'the rest inherited');
  }
  assert.equal(runs.filter((r) => r.argv[0] === '--version').length, 1);
});

test('kdialog: a save dialog\'s name without a folder opens in the current ' +
  'one', async () => {
  standIn.skipAll();
  standIn.plan('answer', 1);
  const [record] = await argumentsOf('kdialog',
    ['pickSaveFile', [[], undefined, 'r.csv']]);
  assert.deepEqual(record.argv,
    ['--getsavefilename', `${process.cwd()}/r.csv`, 'All files (*)']);
});

// Runs one call with the stand-in answering as planned.
async function outcome(tool, fn, args, plan) {
  standIn.plan(...plan);
  return withEnv({ TESSALY_LINUX_DIALOG: tool }, () => guarded(fn,
    tessaly[fn](...args).then((value) => ({ value }),
      (error) => ({ error: error.message }))));
}

test('exit codes: a cancel and an Escape are null, anything else an error',
  async () => {
    const zenityError = { error: 'zenity ended with an error.' };
    const kdialogError = { error: 'kdialog ended with an error.' };
    const rows = [
      ['zenity', ['answer', 70], { value: null }],
      ['zenity', ['answer', 71], { value: null }],
      // zenity's own cancel code, and GTK's failure to start, are errors.
      ['zenity', ['answer', 1], zenityError],
      ['zenity', ['answer', 255], zenityError],
      ['zenity', ['answer', 5], zenityError],
      ['zenity', ['signal'], zenityError],
      ['kdialog', ['answer', 1], { value: null }],
      ['kdialog', ['answer', 2], kdialogError],
      ['kdialog', ['answer', 255], kdialogError],
      ['kdialog', ['signal'], kdialogError],
    ];
    for (const [tool, plan, expected] of rows) {
      assert.deepEqual(await outcome(tool, 'pickFile', [[]], plan), expected,
        `${tool} ${plan}`);
    }
  });

test('answers: awkward names come back whole, and every bad answer is ' +
  'its own failure', async () => {
  const awkward = ['/s/a b.txt', '/s/new\nline', '/s/pi|pe', '/s/ünï'];
  const names = ['a b.txt', 'pi|pe', 'ünï', 'new\nline'];
  for (const name of names) fs.writeFileSync(path.join(folder, name), '');
  const at = (name) => path.join(folder, name);
  const unreadableZ = { error: "Could not read zenity's answer." };
  const unreadableK = { error: "Could not read kdialog's answer." };
  const rows = [
    ['zenity', 'pickFiles', `${awkward.join('//')}\n`, { value: awkward }],
    ['zenity', 'pickDirectories', '////tmp\n', { value: ['/', '/tmp'] }],
    ['zenity', 'pickSaveFile', '/s/new\nline\n', { value: '/s/new\nline' }],
    ['zenity', 'pickFile', 'garbage\n', unreadableZ],
    ['zenity', 'pickFile', 's/relative\n', unreadableZ],
    ['zenity', 'pickFile', '/s/a///s/b\n', unreadableZ],
    ['zenity', 'pickDirectory', '/s/a', unreadableZ],
    ['zenity', 'pickFile', Buffer.from('/s/\xff\n', 'latin1'),
      { error: 'zenity returned a file name that is not UTF-8.' }],
    ['kdialog', 'pickFiles', `${names.slice(0, 3).map(at).join('\n')}\n`,
      { value: names.slice(0, 3).map(at) }],
    ['kdialog', 'pickFile', `${at('new\nline')}\n`,
      { value: at('new\nline') }],
    // Among several, a name holding a line break cannot be told from two
    // paths: it fails rather than split wrong.
    ['kdialog', 'pickFiles', `${at('a b.txt')}\n${at('new\nline')}\n`,
      unreadableK],
    ['kdialog', 'pickFiles', '/nonexistent/tessaly\n', unreadableK],
    ['kdialog', 'pickDirectories', '/tmp\n', { value: ['/tmp'] }],
    ['kdialog', 'pickFile', 'garbage\n', unreadableK],
    ['kdialog', 'pickFile', Buffer.from('/s/\xff\n', 'latin1'),
      { error: 'kdialog returned a file name that is not UTF-8.' }],
  ];
  for (const [tool, fn, answer, expected] of rows) {
    const args = fn.startsWith('pickDirector') ? [] : [[]];
    assert.deepEqual(await outcome(tool, fn, args, ['answer', 0, answer]),
      expected, `${tool} ${fn} ${JSON.stringify(String(answer))}`);
  }
});

test('a tool that hangs is killed and reaped when the call is aborted',
  async () => {
    for (const tool of ['zenity', 'kdialog']) {
      standIn.skipAll();
      standIn.plan('hang');
      await withEnv({ TESSALY_LINUX_DIALOG: tool }, async () => {
        const controller = new AbortController();
        const promise = callWithOptions('pickDirectory',
          { signal: controller.signal });
        const { pid } = await standIn.next(undefined,
          { signal: settledSignal(promise) });
        controller.abort();
        await guarded('the abort', assert.rejects(promise,
          { name: 'AbortError' }));
        await until(`${tool} ${pid} reaped`, () => reaped(pid));
      });
    }
  });

test('why a tool cannot show a dialog, found without starting it',
  async () => {
    const empty = fs.mkdtempSync(path.join(standIn.dir, 'empty-'));
    const notProgram = fs.mkdtempSync(path.join(standIn.dir, 'text-'));
    for (const tool of ['zenity', 'kdialog']) {
      fs.writeFileSync(path.join(notProgram, tool), 'not a program\n',
        { mode: 0o755 });
    }
    const quiet = new StandIn(['zenity', 'kdialog']);
    quiet.plan('answer', 1);
    const both = { TESSALY_LINUX_DIALOG: 'zenity,kdialog' };
    const rows = [
      [{ PATH: empty, DISPLAY: ':4242' },
        'zenity: not found; kdialog: not found'],
      [{ ...quiet.env(baseEnv), DISPLAY: '', WAYLAND_DISPLAY: '' },
        'zenity: no display; kdialog: no display'],
      [{ PATH: notProgram, DISPLAY: ':4242' },
        'zenity: cannot be run; kdialog: cannot be run'],
    ];
    try {
      for (const [env, reasons] of rows) {
        assert.deepEqual(await runCalls([{ fn: 'pickFile', args: [[]] }],
          { ...both, ...env }), [{ error:
          `No file dialog could be shown: ${reasons}.` }]);
      }
      assert.deepEqual(quiet.records(), [], 'nothing was started');
      // A Wayland display is a display too: kdialog shows (and cancels).
      assert.deepEqual(await runCalls([{ fn: 'pickFile', args: [[]] }],
        { TESSALY_LINUX_DIALOG: 'kdialog', ...quiet.env(baseEnv),
          DISPLAY: '', WAYLAND_DISPLAY: 'wayland-0' }), [{ value: null }]);
      assert.equal(quiet.records().length, 1);
    } finally {
      quiet.end();
    }
  });

test('zenity 4 gets neither --confirm-overwrite nor --attach, and an ' +
  'unreadable version is asked again', async () => {
  for (const [version, asked, threeOptions] of [['4.0.1\n', 1, false],
    ['garbage\n', 2, false], ['3.44.0\n', 1, true]]) {
    const fresh = new StandIn(['zenity']);
    try {
      fresh.version(version);
      fresh.plan('answer', 70);
      const outcomes = await runCalls([
        { fn: 'pickSaveFile', args: [[], undefined, 'r.csv'] },
        { fn: 'pickFile', args: [[]], owner: '400007' },
      ], { ...fresh.env(baseEnv), DISPLAY: ':4242',
        TESSALY_LINUX_DIALOG: 'zenity' });
      assert.deepEqual(outcomes, [{ value: null }, { value: null }]);
      const records = fresh.records();
      const versions = records.filter((r) => r.argv[0] === '--version');
      assert.equal(versions.length, asked, version);
      const options = records.flatMap((r) => r.argv)
        .filter((a) => a === '--confirm-overwrite' || a.startsWith('--attach'));
      assert.deepEqual(options.sort(), threeOptions ?
        ['--attach=4194311', '--confirm-overwrite'] : [], version);
    } finally {
      fresh.end();
    }
  }
});
