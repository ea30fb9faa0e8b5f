'use strict';
// A call with every further setting, on the stand-in: each platform call
// that the settings add failing in turn, then each allocation of the
// backend. Every case settles once, with the message of the step that
// failed (or with the choice where that failure is not decisive), and
// leaves the audits clean.

const test = require('node:test');
const assert = require('node:assert/strict');
const {
  sim, E_FAIL, FUNCTIONS, withOptions, call, fulfilment, rejection, thrownBy,
  startCase, endCase, assertNothingStarted,
} = require('./helpers');

const E_NOINTERFACE = 0x80004002 | 0;

const FILTERS = [{ name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt' }];
const TEXTS = { filters: FILTERS, defaultPath: 'C:/Users/Public',
  defaultName: 'report.png', title: 'Title', acceptLabel: 'Accept',
  cancelLabel: 'Cancel' };
const EVERY_SETTING = {
  showHidden: true,
  overwritePrompt: false,
  addToRecent: false,
  rememberAs: 'reports',
  filterIndex: 1,
  choices: [
    { id: 'readOnly', label: 'Read-only' },
    { id: 'format', label: 'Format', value: 'b',
      values: [{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }] },
  ],
};

// The steps the settings add, and the message each leaves when it fails.
const MESSAGES = {
  SetClientGuid: 'Failed to set the client GUID.',
  QueryInterface: 'Failed to get the dialog\'s custom controls.',
  AddCheckButton: 'Failed to add a check box to the dialog.',
  StartVisualGroup: 'Failed to add a list\'s label to the dialog.',
  AddComboBox: 'Failed to add a list to the dialog.',
  AddControlItem: 'Failed to add an entry to a list.',
  SetSelectedControlItem: 'Failed to select a list\'s initial entry.',
  EndVisualGroup: 'Failed to end a list\'s group in the dialog.',
  GetCheckButtonState: 'Failed to get the state of a check box.',
  GetSelectedControlItem: 'Failed to get the selected entry of a list.',
  GetFileTypeIndex: 'Failed to get the selected file type index.',
};

function isNewStep(entry) {
  return entry.operation in MESSAGES && (entry.operation !== 'QueryInterface' ||
    entry.args[0] === 'IFileDialogCustomize');
}

function chosenFor(fn) {
  return fn.list ? ['C:\\Users\\Public\\a.png', 'C:\\Users\\Public\\b.png']
    : ['C:\\Users\\Public\\a.png'];
}

// The user picks, changes both choices (unless the dialog has no controls
// to change) and leaves the second filter.
function start(fn, controls = { 2: true, 4: 1 }) {
  sim.answer({ kind: 'choose', paths: chosenFor(fn), controls });
  return call(fn, withOptions(fn, EVERY_SETTING, TEXTS));
}

function expectedValue(fn, choices = { readOnly: true, format: 'a' }) {
  const paths = chosenFor(fn);
  return { [fn.list ? 'paths' : 'path']: fn.list ? paths : paths[0],
    filterIndex: fn.filters ? 1 : null, choices };
}

for (const fn of FUNCTIONS) {
  test(`${fn.name}: each platform call of the settings failing in turn`,
    async () => {
      let calls = startCase();
      assert.deepEqual(await fulfilment(calls, start(fn)), expectedValue(fn));
      const journal = sim.journal();
      endCase(calls);

      const steps = [];
      const seen = new Map();
      for (const entry of journal) {
        const nth = (seen.get(entry.operation) ?? 0) + 1;
        seen.set(entry.operation, nth);
        if (isNewStep(entry)) steps.push({ entry, nth });
      }
      // The name, the interface, a check box, a list of two, and reading
      // them back (and the filter, for a function that has filters).
      assert.equal(steps.length, fn.filters ? 12 : 11, fn.name);
      for (const { entry, nth } of steps) {
        const what = `${fn.name}, failing ${entry.text} #${nth}`;
        calls = startCase();
        sim.failCall(entry.operation, nth, E_FAIL);
        const error = await rejection(calls, start(fn));
        assert.equal(error.message, MESSAGES[entry.operation], what);
        assert.equal(Object.getPrototypeOf(error), Error.prototype, what);
        endCase(calls);
      }
    });

  test(`${fn.name}: a dialog without custom controls keeps the initial ` +
    'values', async () => {
    let calls = startCase();
    await fulfilment(calls, start(fn));
    const asked = sim.journal().filter((c) => c.operation === 'QueryInterface');
    const nth = asked.findIndex((c) => c.args[0] === 'IFileDialogCustomize');
    endCase(calls);
    assert.ok(nth >= 0, fn.name);

    calls = startCase();
    sim.failCall('QueryInterface', nth + 1, E_NOINTERFACE);
    assert.deepEqual(await fulfilment(calls, start(fn, {})),
      expectedValue(fn, { readOnly: false, format: 'b' }));
    assert.deepEqual(sim.shown()[0].controls, [], fn.name);
    endCase(calls);
  });

  test(`${fn.name}: each backend allocation failing in turn, with every ` +
    'setting', async () => {
    let calls = startCase();
    await fulfilment(calls, start(fn));
    const allocations = sim.allocationCount('backend');
    endCase(calls);

    let goneOn = 0;
    for (let k = 1; k <= allocations; k += 1) {
      const what = `${fn.name}, allocation ${k} of ${allocations}`;
      calls = startCase();
      sim.failAllocation('backend', k);
      if (k === 1) {
        // The call's closer, made before its job.
        const { value: error } = thrownBy(() => start(fn));
        assert.equal(error.message, 'PKRi_Malloc failed.', what);
        assertNothingStarted(what);
        endCase(calls);
        continue;
      }
      const settle = calls.mustCall((outcome) => outcome, 1, 'the settlement');
      const outcome = await start(fn).then((value) => settle({ value }),
        (error) => settle({ error }));
      if ('error' in outcome) {
        assert.equal(outcome.error.message, 'PKRi_Malloc failed.', what);
      } else {
        goneOn += 1;
        assert.deepEqual(outcome.value, expectedValue(fn), what);
      }
      endCase(calls);
    }
    // Only a positional text that cannot be copied is left out; every copy
    // of the settings' texts is needed.
    assert.equal(goneOn, fn.texts.length, fn.name);
  });
}
