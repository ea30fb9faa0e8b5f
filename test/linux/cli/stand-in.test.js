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
const { isAlive } = require('../../../scripts/session-processes');
const {
  StandIn, until, reaped, runCalls, withEnv, SIGCHLD_HOST,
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
      ['--file-selection', '--title=Open Files', '--multiple', '--separator=//',
        '--file-filter=a\u00a6b | *.[tT]?[xX]', all]],
    // zenity takes a name without a folder as it is.
    [['pickSaveFile', [[], undefined, 'r 1.csv']],
      ['--file-selection', '--title=Save File', '--save',
        '--confirm-overwrite', '--separator=//', '--filename=r 1.csv', all]],
    [['pickFile', [[]], { owner }],
      ['--file-selection', '--title=Open File', '--separator=//', all,
        '--attach=4194311', '--modal']],
    // A window identifier: its X11 id; a Wayland handle is ignored.
    [['pickFile', [[]], { owner: 'x11:40000A' }],
      ['--file-selection', '--title=Open File', '--separator=//', all,
        '--attach=4194314', '--modal']],
    [['pickFile', [[]], { owner: 'wayland:0f1e2d3c' }],
      ['--file-selection', '--title=Open File', '--separator=//', all]],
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
  'one; an owner\'s X11 window', async () => {
  standIn.skipAll();
  standIn.plan('answer', 1);
  const [record] = await argumentsOf('kdialog',
    ['pickSaveFile', [[], undefined, 'r.csv']]);
  assert.deepEqual(record.argv, ['--title=Save File', '--getsavefilename',
    '--', `${process.cwd()}/r.csv`, 'All files (*)']);
  // An owner's X11 window, from an id or a window identifier; a Wayland
  // handle is ignored.
  for (const [owner, attach] of [[0x400007n, ['--attach=4194311']],
    ['x11:40000a', ['--attach=4194314']], ['wayland:0f1e2d3c', []]]) {
    const [owned] = await argumentsOf('kdialog',
      ['pickDirectory', [], { owner }]);
    assert.deepEqual(owned.argv, ['--title=Select Folder', ...attach,
      '--getexistingdirectory'], String(owner));
  }
});

// The arguments a tool reads as options: kdialog's before "--", each of
// zenity's (which takes every text after an option's '='). Each must be one
// of ours; what follows kdialog's "--" is never an option.
const OWN_OPTIONS = {
  zenity: /^--(file-selection|multiple|directory|save|confirm-overwrite|modal|(title|separator|filename|file-filter|attach)=.*)$/s,
  kdialog: /^--(multiple|separate-output|getsavefilename|getopenfilename|getexistingdirectory|(title|attach)=.*)$/s,
};
function optionsAndPositionals(tool, argv) {
  const end = tool === 'kdialog' ? argv.indexOf('--') : argv.length;
  const options = argv.slice(0, end < 0 ? argv.length : end);
  for (const option of options) {
    assert.match(option, OWN_OPTIONS[tool], `${tool}: ${argv.join(' ')}`);
  }
  return { options, positionals: end < 0 ? [] : argv.slice(end + 1) };
}

test('no text of the caller\'s reaches a tool as an option, also with the ' +
  'current folder deleted', async () => {
  const calls = [
    { fn: 'pickSaveFile', args: [[{ name: '-f', extensions: 'csv' }], null,
      '-name', '-title'] },
    { fn: 'pickSaveFile', args: [[], '-folder', '--getexistingdirectory'] },
    { fn: 'pickDirectory', args: ['-folder', '-title'] },
  ];
  const methods = ['--getsavefilename', '--getsavefilename',
    '--getexistingdirectory'];
  for (const tool of ['zenity', 'kdialog']) {
    const fresh = new StandIn([tool]);
    try {
      fresh.plan('answer', tool === 'zenity' ? 70 : 1);
      const outcomes = await runCalls(calls, { ...fresh.env(baseEnv),
        DISPLAY: ':4242', TESSALY_LINUX_DIALOG: tool },
      { deleteCurrentFolder: true });
      assert.deepEqual(outcomes, calls.map(() => ({ value: null })), tool);
      const dialogs = fresh.records().filter((r) => r.argv[0] !== '--version')
        .sort((a, b) => a.pid - b.pid).map((r) => r.argv);
      assert.equal(dialogs.length, calls.length, tool);
      const read = dialogs.map((argv) => optionsAndPositionals(tool, argv));
      assert.ok(dialogs[0].includes('--title=-title'), tool);
      assert.ok(dialogs[2].includes('--title=-title'), tool);
      if (tool === 'zenity') {
        assert.ok(dialogs[0].includes('--filename=-name.csv'), dialogs[0]);
        assert.ok(dialogs[0].includes('--file-filter=-f | *.[cC][sS][vV]'));
        assert.ok(dialogs[1].includes('--filename=--getexistingdirectory'));
      } else {
        // One method each, the caller's names and filters after "--".
        read.forEach(({ options }, i) => assert.deepEqual(options.filter((o) =>
          o.startsWith('--get')), [methods[i]], dialogs[i].join(' ')));
        assert.deepEqual(read[0].positionals,
          ['-name.csv', '-f (*.[cC][sS][vV])|All files (*)']);
        assert.deepEqual(read[1].positionals,
          ['--getexistingdirectory', 'All files (*)']);
      }
    } finally {
      fresh.end();
    }
  }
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

test('a host that ignores SIGCHLD, or takes no zombies, changes no outcome',
  async () => {
    // The kernel reaps such a host's children itself: the tool's exit code
    // must still be had.
    const rows = [
      // [plan, the outcome]
      [['answer', 70], { value: null }],
      [['answer', 0, '/s/a\n'], { value: '/s/a' }],
      [['answer', 5], { error: 'zenity ended with an error.' }],
      [['signal'], { error: 'zenity ended with an error.' }],
    ];
    for (const mode of ['ignore', 'no-wait']) {
      for (const [plan, expected] of rows) {
        standIn.plan(...plan);
        const lines = await runCalls([{ fn: 'pickFile', args: [[]] }],
          { TESSALY_LINUX_DIALOG: 'zenity', TESSALY_TEST_SIGCHLD: mode },
          { host: SIGCHLD_HOST });
        assert.deepEqual(lines, [{ host: mode }, expected], `${mode} ${plan}`);
      }
    }
  });

test('a call ends with its tool, though a helper of the tool holds its ' +
  'output', async () => {
    const helperFile = path.join(standIn.dir, 'helper');
    for (const tool of ['zenity', 'kdialog']) {
      fs.rmSync(helperFile, { force: true });
      let helper = 0;
      try {
        assert.deepEqual(await outcome(tool, 'pickFile', [[]],
          ['helper', 0, '/s/a\n']), { value: '/s/a' }, tool);
        // The verdict: the call settled while the helper still ran.
        helper = Number(fs.readFileSync(helperFile, 'utf8'));
        assert.ok(helper > 0);
        assert.equal(isAlive(helper), true,
          `${tool}: the call waited for the helper`);
      } finally {
        if (!helper && fs.existsSync(helperFile)) {
          helper = Number(fs.readFileSync(helperFile, 'utf8'));
        }
        if (helper > 0) {
          try { process.kill(helper, 'SIGKILL'); } catch {}
        }
      }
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

test('a tool that fails after the providers before it could not show a ' +
  'dialog: the message names why each could not', async () => {
  const fresh = new StandIn(['zenity']);
  try {
    fresh.plan('answer', 5);
    const env = { ...fresh.env(baseEnv), DISPLAY: ':4242',
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${fresh.dir}/no-bus` };
    const pick = { fn: 'pickFile', args: [[]] };
    const failed = 'zenity ended with an error.';
    const before = 'The providers before it could not show a dialog';
    // The second call passes over the providers found unable by the first,
    // and still names them.
    assert.deepEqual(await runCalls([pick, pick], { ...env,
      TESSALY_LINUX_DIALOG: 'portal,gtk,zenity' }), [
      { error: `${failed} ${before}: portal: no session bus; gtk: cannot ` +
        'open display.' },
      { error: `${failed} ${before}: portal: no session bus; gtk: cannot ` +
        'open display.' }]);
    // Alone, its message is as it was.
    assert.deepEqual(await runCalls([pick], { ...env,
      TESSALY_LINUX_DIALOG: 'zenity' }), [{ error: failed }]);
  } finally {
    fresh.end();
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
