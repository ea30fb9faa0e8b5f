'use strict';
// showMessageBox through zenity and kdialog against a recording stand-in of
// each tool, first on PATH: the arguments a box becomes, how the tool's end
// becomes the button pressed (the check box comes back as given: neither
// tool has one), a box a tool cannot show passed over for that call alone,
// the one rejection when no provider can (the portal, which has none, named
// only where nothing else was listed), and an abort of a box that hangs.
// The display is only named (the stand-in opens none).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { tessaly } = require('../helpers');
const { guarded } = require('../../../scripts/guard');
const {
  StandIn, until, reaped, withEnv, runCalls,
} = require('./cli-helpers');

let standIn;
let restoreEnv;

before(() => {
  standIn = new StandIn(['zenity', 'kdialog']);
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

const SAVE = { type: 'question', title: '-Unsaved',
  message: '-Save the changes?', detail: 'Lost otherwise.',
  buttons: ['Save', "Don't save", 'Cancel'], checkboxLabel: 'Again',
  checkboxChecked: true };

// One box through `tools` with the stand-in answering `plan`: its outcome
// and the stand-in's runs (a --version run taken apart).
async function shown(tools, options, plan) {
  standIn.skipAll();
  standIn.plan(...plan);
  return withEnv({ TESSALY_LINUX_DIALOG: tools }, async () => {
    const outcome = await guarded('the box', tessaly.showMessageBox(options)
      .then((value) => ({ value }), (error) => ({ error: error.message })));
    return { outcome, runs: standIn.takeNew() };
  });
}

test('zenity: its arguments, its codes in its environment, the button ' +
  'from its end', async () => {
  const base = ['--question', '--title=-Unsaved', '--no-markup',
    '--text=-Save the changes?\n\nLost otherwise.'];
  const rows = [
    // [options, the stand-in's answer, its arguments, the response]
    [{ ...SAVE, defaultId: 0, cancelId: 2 }, ['answer', 71, 'Cancel\n'],
      [...base, '--switch', '--extra-button=Save',
        "--extra-button=Don't save", '--extra-button=Cancel'], 2],
    [{ ...SAVE, defaultId: 1 }, ['answer', 70], [...base,
      '--extra-button=Save', "--cancel-label=Don't save", '--default-cancel',
      '--ok-label=Cancel'], 1],
    [{ ...SAVE, defaultId: 2, cancelId: 0 }, ['answer', 71], [...base,
      '--extra-button=Save', "--cancel-label=Don't save",
      '--ok-label=Cancel'], 0],
    [{ ...SAVE, defaultId: 2 }, ['answer', 0], [...base,
      '--extra-button=Save', "--cancel-label=Don't save",
      '--ok-label=Cancel'], 2],
    [{ message: 'Done', type: 'warning' }, ['answer', 0], ['--warning',
      '--title=Warning', '--no-markup', '--text=Done', '--ok-label=OK'], 0],
  ];
  for (const [options, plan, argv, response] of rows) {
    const { outcome, runs } = await shown('zenity', options, plan);
    assert.deepEqual(outcome, { value: { response,
      checkboxChecked: options.checkboxChecked === true } }, argv.join(' '));
    assert.equal(runs.length, 1);
    assert.deepEqual(runs[0].argv, argv);
    assert.equal(runs[0].env.ZENITY_CANCEL, '70');
    assert.equal(runs[0].env.ZENITY_ESC, '71');
  }
  // An end that is no button's.
  for (const [plan, error] of [[['answer', 1], 'zenity ended with an error.'],
    [['answer', 71, 'Other\n'], "Could not read zenity's answer."],
    [['signal'], 'zenity ended with an error.']]) {
    const { outcome } = await shown('zenity', SAVE, plan);
    assert.deepEqual(outcome, { error }, plan.join(' '));
  }
});

test('kdialog: its arguments, and its exit code as the button', async () => {
  const rows = [
    [{ ...SAVE, cancelId: 2 }, 2, ['--title=-Unsaved', '--yes-label=Save',
      "--no-label=Don't save", '--cancel-label=Cancel',
      '--yesnocancel=-Save the changes?\n\nLost otherwise.']],
    [{ message: 'Delete?', type: 'warning', buttons: ['Delete & go', 'Keep'],
      cancelId: 1 },
      1, ['--title=Warning', '--yes-label=Delete && go', '--no-label=Keep',
        '--warningyesno=Delete?']],
    [{ message: 'Broken', type: 'error', buttons: ['Close'] }, 0,
      ['--title=Error', '--error=Broken']],
  ];
  for (const [options, code, argv] of rows) {
    const { outcome, runs } = await shown('kdialog', options, ['answer', code]);
    assert.deepEqual(outcome, { value: { response: code,
      checkboxChecked: options.checkboxChecked === true } }, argv.join(' '));
    assert.deepEqual(runs.map((r) => r.argv), [argv]);
  }
  const { outcome } = await shown('kdialog', SAVE, ['answer', 3]);
  assert.deepEqual(outcome, { error: 'kdialog ended with an error.' });
});

test('a box a tool cannot show passes it over for that call alone; when ' +
  'none can, one rejection names each', async () => {
  const four = { message: 'm', buttons: ['A', 'B', 'C', 'D'] };
  // kdialog takes three buttons: zenity shows the four.
  let { outcome, runs } = await shown('kdialog,zenity', four,
    ['answer', 71, 'B\n']);
  assert.deepEqual(outcome, { value: { response: 1, checkboxChecked: false } });
  assert.equal(runs.length, 1);
  assert.equal(runs[0].argv[0], '--question', 'zenity ran, not kdialog');
  // The next call of kdialog's size goes to kdialog again.
  ({ outcome, runs } = await shown('kdialog,zenity', { message: 'm' },
    ['answer', 0]));
  assert.deepEqual(outcome, { value: { response: 0, checkboxChecked: false } });
  assert.deepEqual(runs.map((r) => r.argv[runs[0].argv.length - 1]),
    ['--msgbox=m']);
  // None can: each named, the portal as having none.
  ({ outcome, runs } = await shown('portal,kdialog,zenity',
    { ...four, defaultId: 1 }, ['answer', 0]));
  assert.deepEqual(outcome, { error: 'No message box could be shown: ' +
    'kdialog: takes at most 3 buttons; zenity: cannot make that button the ' +
    'default.' });
  assert.deepEqual(runs, [], 'nothing ran');
  // The portal is named where it was all there was to ask.
  ({ outcome } = await shown('portal', four, ['answer', 0]));
  assert.deepEqual(outcome, { error: 'No message box could be shown: ' +
    'portal: no message boxes.' });
  ({ outcome } = await shown('kdialog', { message: 'm',
    buttons: ['Cancel', 'OK'] }, ['answer', 0]));
  assert.deepEqual(outcome, { error: 'No message box could be shown: ' +
    'kdialog: cannot give that button for Escape.' });
  ({ outcome } = await shown('zenity', { message: 'm',
    buttons: ['Same', 'Same', 'No', 'Yes'] }, ['answer', 0]));
  assert.deepEqual(outcome, { error: 'No message box could be shown: ' +
    'zenity: cannot tell buttons of one label apart.' });
});

test('an abort ends a box that hangs, and its tool', async () => {
  for (const tool of ['zenity', 'kdialog']) {
    standIn.skipAll();
    standIn.plan('hang');
    await withEnv({ TESSALY_LINUX_DIALOG: tool }, async () => {
      const controller = new AbortController();
      const promise = tessaly.showMessageBox({ message: 'hangs',
        signal: controller.signal });
      const record = await standIn.next(`${tool} to start`);
      controller.abort();
      await guarded('the abort', assert.rejects(promise,
        { name: 'AbortError' }));
      await until(`${tool} reaped`, () => reaped(record.pid));
    });
  }
});

test('without a display none can show a box: each named in one rejection',
  async () => {
    // In a process of its own: a provider found unable stays so there.
    const box = { fn: 'showMessageBox', args: [{ message: 'm' }] };
    const outcomes = await runCalls([box, box], { ...standIn.env(),
      DISPLAY: undefined, WAYLAND_DISPLAY: undefined,
      TESSALY_LINUX_DIALOG: undefined });
    const error = 'No message box could be shown: gtk: no display; ' +
      'zenity: no display; kdialog: no display.';
    assert.deepEqual(outcomes, [{ error }, { error }]);
    const [bad] = await runCalls([box], { TESSALY_LINUX_DIALOG: 'gtk,qt' });
    assert.deepEqual(bad, { error: 'TESSALY_LINUX_DIALOG must list portal, ' +
      'gtk, zenity or kdialog, separated by commas.' });
  });
