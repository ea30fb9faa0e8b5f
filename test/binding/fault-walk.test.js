'use strict';
// For each script function: the platform calls of one successful call are
// recorded, then each is made to fail in turn, and then each allocation of
// the backend. Every case must settle exactly once, with the message of the
// step that failed (or with the choice where that failure is not decisive),
// and leave the audits clean.

const test = require('node:test');
const assert = require('node:assert/strict');
const {
  sim, E_FAIL, fulfilment, rejection, thrownBy, startCase, endCase,
  assertNothingStarted, FUNCTIONS, argumentsFor, call,
} = require('./helpers');

const FILTERS = [{ name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt' }];
const TEXTS = {
  defaultPath: 'C:/Users/Public', defaultName: 'report.png', title: 'Title',
  acceptLabel: 'Accept', cancelLabel: 'Cancel',
};

// The message a failing platform call leaves; null where the call goes on.
// Every dialog of the module can be closed from script, so a shown dialog
// also asks for its window interface and has a message hook on its thread.
function expectedMessage(step, list) {
  if (step.operation === 'QueryInterface' && step.args[0] === 'IOleWindow') {
    return 'Failed to get the dialog\'s window interface.';
  }
  const messages = {
    CoInitializeEx: 'Could not create dialog.',  // no COM on the thread
    CoCreateInstance: 'Could not create dialog.',
    SetFileTypes:
      'Failed to set the allowable file types for the drop-down menu.',
    SetFileTypeIndex: 'Failed to set the selected file type index.',
    SetDefaultExtension: 'Failed to set default extension.',
    SHCreateItemFromParsingName:
      'Failed to create ShellItem for setting the default path.',
    SetDefaultFolder: 'Failed to set default path.',
    SetFileName: 'Failed to set default file name.',
    GetOptions: 'Failed to get options.',
    SetOptions: 'Failed to set options.',
    SetTitle: 'Failed to set title.',
    SetOkButtonLabel: 'Failed to set accept button label.',
    QueryInterface: null,  // no IFileDialog2: the cancel label is skipped
    SetCancelButtonLabel: 'Failed to set cancel button label.',
    SetWindowsHookExW: 'Failed to install the dialog\'s message hook.',
    Show: 'File dialog box show failed.',
    // Recorded, but the dialog's outcome stands; the hook stays installed.
    UnhookWindowsHookEx: null,
    GetResult: 'Could not get shell item from dialog.',
    GetResults: 'Could not get shell items.',
    GetCount: 'Could not get path count.',
    GetItemAt: 'Could not get shell item.',
    GetDisplayName: list ? 'Could not get file path from shell item.'
      : 'Could not get file path from shell item returned by dialog.',
  };
  assert.ok(step.operation in messages, `no expectation for ${step.text}`);
  return messages[step.operation];
}

function chosenFor(fn) {
  return fn.list ? ['C:\\Users\\Public\\a.png', 'C:\\Users\\Public\\b.png']
    : ['C:\\Users\\Public\\a.png'];
}

function settledValue(fn) {
  return fn.list ? chosenFor(fn) : chosenFor(fn)[0];
}

// One call with every argument given, the user choosing.
function start(fn) {
  sim.answer({ kind: 'choose', paths: chosenFor(fn) });
  return call(fn, argumentsFor(fn, { filters: FILTERS, ...TEXTS }));
}

async function expectOutcome(calls, promise, message, fn, context) {
  if (message === null) {
    assert.deepEqual(await fulfilment(calls, promise), settledValue(fn),
      context);
  } else {
    const error = await rejection(calls, promise);
    assert.ok(error instanceof Error, context);
    assert.equal(error.message, message, context);
  }
}

for (const fn of FUNCTIONS) {
  test(`${fn.name}: each platform call failing in turn`, async () => {
    let calls = startCase();
    assert.deepEqual(await fulfilment(calls, start(fn)), settledValue(fn));
    // Calls that cannot fail, and the ends that fail nothing.
    const steps = sim.journal().filter((c) => !['AddRef', 'Release',
      'CoUninitialize', 'GetCurrentThreadId'].includes(c.operation));
    endCase(calls);

    const seen = new Map();
    for (const step of steps) {
      const nth = (seen.get(step.operation) ?? 0) + 1;
      seen.set(step.operation, nth);
      const context = `${fn.name}, failing ${step.text} #${nth}`;
      calls = startCase();
      sim.failCall(step.operation, nth, E_FAIL);
      await expectOutcome(calls, start(fn),
        expectedMessage(step, fn.list), fn, context);
      if (step.operation === 'UnhookWindowsHookEx') {
        calls.verify();
        assert.equal(sim.audit().problems, '1 message hooks installed; ',
          context);
        continue;
      }
      endCase(calls);
    }
  });

  test(`${fn.name}: each backend allocation failing in turn`, async () => {
    let calls = startCase();
    await fulfilment(calls, start(fn));
    const allocations = sim.allocationCount('backend');
    endCase(calls);
    assert.ok(allocations > 0);

    let goneOn = 0;
    for (let k = 1; k <= allocations; k += 1) {
      const context = `${fn.name}, allocation ${k}`;
      calls = startCase();
      sim.failAllocation('backend', k);
      if (k === 1) {
        // The first is the call's closer, made before the job: the call
        // throws the backend's message and starts nothing.
        const { value: error } = thrownBy(() => start(fn));
        assert.equal(error.message, 'PKRi_Malloc failed.', context);
        assertNothingStarted(context);
        endCase(calls);
        continue;
      }
      const promise = start(fn);
      // A text that cannot be copied is left out and the dialog goes on; every
      // other allocation failure rejects.
      const settle = calls.mustCall((outcome) => outcome, 1, 'the settlement');
      const outcome = await promise.then((value) => settle({ value }),
        (error) => settle({ error }));
      if ('error' in outcome) {
        assert.equal(outcome.error.message, 'PKRi_Malloc failed.', context);
      } else {
        goneOn += 1;
        assert.deepEqual(outcome.value, settledValue(fn), context);
      }
      endCase(calls);
    }
    // One for each text given: the default path and the texts after it.
    assert.equal(goneOn, fn.texts.length, fn.name);
  });
}
