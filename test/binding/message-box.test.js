'use strict';
// showMessageBox on the stand-in's task dialog: reading the options (Node's
// errors, the defaults, the order of the reads), what the dialog is given,
// the answers, abort, owners, and failures of the platform.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { getEventListeners } = require('node:events');
const {
  tessaly, sim, E_FAIL, fulfilment, rejection, thrownBy, startCase, endCase,
  assertNothingStarted, until, untilJobsGone, holdsDialogs,
} = require('./helpers');

const { showMessageBox } = tessaly;
const FIRST_ID = 100;  // the backend's ID of button 0
const TDF_ALLOW_DIALOG_CANCELLATION = 0x8;
const TDF_VERIFICATION_FLAG_CHECKED = 0x100;
const TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;

test('wrong options throw Node\'s errors, naming the field, and start ' +
  'nothing', () => {
  const calls = startCase();
  const invalidType = (field, expected, received) => ({ name: 'TypeError',
    code: 'ERR_INVALID_ARG_TYPE', message: `The "options.${field}" property ` +
      `must be ${expected}. Received ${received}` });
  const outOfRange = (field, range, received) => ({ name: 'RangeError',
    code: 'ERR_OUT_OF_RANGE', message: `The value of "options.${field}" is ` +
      `out of range. It must be ${range}. Received ${received}` });
  const invalidValue = (field, requirement, received) => ({
    name: 'TypeError', code: 'ERR_INVALID_ARG_VALUE',
    message: `The property 'options.${field}' must be ${requirement}. ` +
      `Received ${received}` });
  const sixteen = Array.from({ length: 16 }, (_, i) => `b${i}`);
  const CASES = [
    [undefined, { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
      message: 'The "options" argument must be of type object. ' +
        'Received undefined' }],
    ['Hello', { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
      message: 'The "options" argument must be of type object. ' +
        'Received type string (\'Hello\')' }],
    [{}, invalidType('message', 'of type string', 'undefined')],
    [{ message: 42 }, invalidType('message', 'of type string',
      'type number (42)')],
    [{ message: 'm', type: 'fatal' }, invalidValue('type',
      'one of: \'none\', \'info\', \'warning\', \'error\', \'question\'',
      '\'fatal\'')],
    [{ message: 'm', type: 1 }, invalidType('type', 'of type string',
      'type number (1)')],
    [{ message: 'm', title: null }, invalidType('title', 'of type string',
      'null')],
    [{ message: 'm', detail: 5n }, invalidType('detail', 'of type string',
      'type bigint (5n)')],
    [{ message: 'm', buttons: 'OK' }, invalidType('buttons',
      'an instance of Array', 'type string (\'OK\')')],
    [{ message: 'm', buttons: [] }, outOfRange('buttons.length',
      '>= 1 && <= 16', '0')],
    [{ message: 'm', buttons: [...sixteen, 'one more'] },
      outOfRange('buttons.length', '>= 1 && <= 16', '17')],
    [{ message: 'm', buttons: ['a', 2] }, invalidType('buttons[1]',
      'of type string', 'type number (2)')],
    [{ message: 'm', buttons: ['a', ''] }, invalidValue('buttons[1]',
      'a non-empty string', '\'\'')],
    [{ message: 'm', buttons: ['\0a'] }, invalidValue('buttons[0]',
      'a non-empty string', '\'\\x00a\'')],
    [{ message: 'm', defaultId: '0' }, invalidType('defaultId',
      'of type number', 'type string (\'0\')')],
    [{ message: 'm', defaultId: 1 }, outOfRange('defaultId', '>= 0 && < 1',
      '1')],
    [{ message: 'm', buttons: ['a', 'b'], defaultId: -1 },
      outOfRange('defaultId', '>= 0 && < 2', '-1')],
    [{ message: 'm', defaultId: 0.5 }, outOfRange('defaultId', 'an integer',
      '0.5')],
    [{ message: 'm', buttons: ['a', 'b'], cancelId: 2 },
      outOfRange('cancelId', '>= 0 && < 2', '2')],
    [{ message: 'm', cancelId: NaN }, outOfRange('cancelId', 'an integer',
      'NaN')],
    [{ message: 'm', checkboxLabel: true }, invalidType('checkboxLabel',
      'of type string', 'type boolean (true)')],
    [{ message: 'm', checkboxChecked: 'yes' }, invalidType('checkboxChecked',
      'of type boolean', 'type string (\'yes\')')],
    [{ message: 'm', signal: {} }, invalidType('signal',
      'an instance of AbortSignal', 'an instance of Object')],
    [{ message: 'm', owner: 7 }, invalidType('owner',
      'of type bigint or an instance of Buffer', 'type number (7)')],
  ];
  for (const [options, expected] of CASES) {
    const what = JSON.stringify(options, (k, v) =>
      (typeof v === 'bigint' ? `${v}n` : v));
    const { value } = thrownBy(() => showMessageBox(options));
    assert.ok(value instanceof Error, what);
    assert.equal(value.name, expected.name, what);
    assert.equal(value.code, expected.code, what);
    assert.equal(value.message, expected.message, what);
    assertNothingStarted(what);
  }
  endCase(calls);
});

test('the fields are read once each, in order, and the first error stops ' +
  'the reading', () => {
  const calls = startCase();
  const FIELDS = ['message', 'type', 'title', 'detail', 'buttons',
    'defaultId', 'cancelId', 'checkboxLabel', 'checkboxChecked', 'signal',
    'owner'];
  const reads = [];
  const options = new Proxy({ message: 'm' }, {
    get(target, key) {
      reads.push(key);
      return target[key];
    },
  });
  sim.answerMessage({ way: 'escape' });
  const promise = showMessageBox(options);
  assert.deepEqual(reads, FIELDS);
  reads.length = 0;
  const failing = new Proxy({ message: 'm' }, {
    get(target, key) {
      reads.push(key);
      if (key === 'buttons') throw new Error('no buttons today');
      return target[key];
    },
  });
  assert.throws(() => showMessageBox(failing), /no buttons today/);
  assert.deepEqual(reads, FIELDS.slice(0, 5));
  return fulfilment(calls, promise).then((answer) => {
    assert.deepEqual(answer, { response: 0, checkboxChecked: false });
    return untilJobsGone('the box').then(() => endCase(calls));
  });
});

test('the task dialog is given every field, and the defaults where none',
  async () => {
    const CASES = [
      { what: 'the defaults', options: { message: 'Plain' },
        shown: { title: null, mainInstruction: 'Plain', content: null,
          icon: 'none', labels: ['OK'], defaultButton: FIRST_ID,
          verificationText: null, flags: TDF_ALLOW_DIALOG_CANCELLATION } },
      { what: 'every field', options: { message: 'Save?', type: 'warning',
        title: 'Unsaved', detail: 'Lost otherwise.',
        buttons: ['&Save', 'Don\'t save', 'Cancel'], defaultId: 2,
        cancelId: 1, checkboxLabel: 'Ask & again', checkboxChecked: true },
      shown: { title: 'Unsaved', mainInstruction: 'Save?',
        content: 'Lost otherwise.', icon: 'warning',
        labels: ['&&Save', 'Don\'t save', 'Cancel'],
        defaultButton: FIRST_ID + 2, verificationText: 'Ask && again',
        flags: TDF_ALLOW_DIALOG_CANCELLATION |
          TDF_VERIFICATION_FLAG_CHECKED } },
      { what: 'info, empty texts as none', options: { message: '',
        type: 'info', detail: '', checkboxLabel: '', checkboxChecked: true },
      shown: { title: null, mainInstruction: '', content: null,
        icon: 'information', labels: ['OK'], defaultButton: FIRST_ID,
        verificationText: null, flags: TDF_ALLOW_DIALOG_CANCELLATION } },
      { what: 'error', options: { message: 'm', type: 'error' },
        shown: { icon: 'error' } },
      { what: 'question: the task dialog has no icon for it',
        options: { message: 'm', type: 'question' }, shown: { icon: 'none' } },
      { what: 'non-ASCII', options: { message: 'Grüße ✓', title: '标题',
        buttons: ['Ja 🙂'] },
      shown: { mainInstruction: 'Grüße ✓', title: '标题',
        labels: ['Ja 🙂'] } },
    ];
    for (const { what, options, shown } of CASES) {
      const calls = startCase();
      sim.answerMessage({ way: 'return' });
      await fulfilment(calls, showMessageBox(options));
      await untilJobsGone(what);
      const [box] = sim.messageBoxes();
      const seen = { ...box, labels: box.buttons.map((b) => b.label) };
      for (const [field, expected] of Object.entries(shown)) {
        assert.deepEqual(seen[field], expected, `${what}: ${field}`);
      }
      assert.deepEqual(box.buttons.map((b) => b.id),
        box.buttons.map((_, i) => FIRST_ID + i), what);
      endCase(calls);
    }
  });

test('each way out gives its response and the check box\'s state',
  async () => {
    const CASES = [
      // [buttons, cancelId given, the user, response, checkbox]
      [['A', 'B', 'C'], undefined, { way: 'button', button: 2 }, 2, false],
      [['A', 'B', 'C'], undefined, { way: 'return' }, 1, false],
      [['A', 'B', 'C'], 2, { way: 'escape' }, 2, false],
      [['A', 'B', 'C'], 2, { way: 'close', checkbox: true }, 2, true],
      // Without cancelId: the first "Cancel" or "No" in any case, else 0.
      [['Yes', 'No'], undefined, { way: 'escape' }, 1, false],
      [['Save', 'CANCEL', 'no'], undefined, { way: 'escape' }, 1, false],
      [['Retry', 'nO'], undefined, { way: 'close' }, 1, false],
      [['A', 'Cancelled', 'Not'], undefined, { way: 'escape' }, 0, false],
      [['OK'], undefined, { way: 'escape', checkbox: true }, 0, true],
    ];
    for (const [buttons, cancelId, user, response, checked] of CASES) {
      const what = `${JSON.stringify(buttons)} ${JSON.stringify(user)}`;
      const calls = startCase();
      sim.answerMessage(user);
      const answer = await fulfilment(calls, showMessageBox({ message: 'm',
        buttons, cancelId, defaultId: 1 % buttons.length,
        checkboxLabel: 'Remember' }));
      assert.deepEqual(answer, { response, checkboxChecked: checked }, what);
      await untilJobsGone(what);
      endCase(calls);
    }
    // A box without a check box gives its state back as it was given.
    const calls = startCase();
    sim.answerMessage({ way: 'return' });
    assert.deepEqual(await fulfilment(calls, showMessageBox({ message: 'm',
      checkboxChecked: true })), { response: 0, checkboxChecked: true });
    await untilJobsGone('no check box');
    endCase(calls);
  });

test('an abort closes a shown box and rejects with AbortError; an aborted ' +
  'signal opens none', async (t) => {
  holdsDialogs(t);
  let calls = startCase();
  sim.answerMessage({ way: 'button', hold: true, title: 'abort me' });
  const controller = new AbortController();
  const outcome = rejection(calls, showMessageBox({ message: 'm',
    title: 'abort me', signal: controller.signal }));
  await until('the box to show', () => sim.showing() === 1);
  const reason = new Error('gone');
  controller.abort(reason);
  const error = await outcome;
  assert.equal(error.name, 'AbortError');
  assert.equal(error.code, 'ABORT_ERR');
  assert.equal(error.cause, reason);
  await untilJobsGone('the aborted box');
  assert.equal(getEventListeners(controller.signal, 'abort').length, 0);
  assert.ok(sim.journal().some((c) => c.operation === 'PostMessageW' &&
    c.args[1] === '0x10'), 'no WM_CLOSE was posted');
  endCase(calls);

  calls = startCase();
  const early = await rejection(calls, showMessageBox({ message: 'm',
    signal: AbortSignal.abort(reason) }));
  assert.equal(early.name, 'AbortError');
  assert.deepEqual(sim.journal(), []);
  endCase(calls);
});

test('an owner is the dialog\'s parent and is disabled while it is shown',
  async (t) => {
    holdsDialogs(t);
    const calls = startCase();
    const owner = sim.createWindow();
    sim.answerMessage({ way: 'button', hold: true });
    const answer = fulfilment(calls, showMessageBox({ message: 'm', owner }));
    await until('the box to show', () => sim.showing() === 1);
    assert.equal(sim.isWindowEnabled(owner), false);
    const [box] = sim.messageBoxes();
    assert.equal(box.owner, owner);
    assert.equal(box.flags & TDF_POSITION_RELATIVE_TO_WINDOW,
      TDF_POSITION_RELATIVE_TO_WINDOW);
    sim.release();
    assert.deepEqual(await answer, { response: 0, checkboxChecked: false });
    assert.equal(sim.isWindowEnabled(owner), true);
    await untilJobsGone('the owned box');
    sim.destroyWindow(owner);
    endCase(calls);
  });

test('a failure of the platform rejects with its own message', async () => {
  const CASES = [
    // As the first box of a process, which loads the common controls.
    { what: 'no common controls 6', arrange: () => {
      assert.equal(sim.forgetCommonControls(), true);
      sim.withholdCommonControls6(true);
    },
    message: 'Message boxes need version 6 of the common controls, which ' +
      'this system does not provide.' },
    { what: 'no manifest', arrange: () => {
      assert.equal(sim.forgetCommonControls(), true);
      sim.withholdManifest(true);
    },
      message: 'Failed to create the activation context of the module\'s ' +
        'manifest.' },
    { what: 'the dialog fails', arrange: () =>
      sim.answerMessage({ way: 'fail', result: E_FAIL }),
    message: 'Message box show failed.' },
    { what: 'the binding out of memory', arrange: () =>
      sim.failAllocation('binding', 1), message: 'Out of memory.',
    throws: true },
  ];
  for (const { what, arrange, message, throws } of CASES) {
    const calls = startCase();
    arrange();
    if (throws) {
      assert.throws(() => showMessageBox({ message: 'm' }), { message }, what);
    } else {
      const error = await rejection(calls, showMessageBox({ message: 'm' }));
      assert.equal(error.message, message, what);
      await untilJobsGone(what);
    }
    endCase(calls);
  }
});
