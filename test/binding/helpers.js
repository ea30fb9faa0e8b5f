'use strict';
// Shared by the binding tests: loading the sim module, the call-count
// checks, the audit at the end of each case, and a table of what each of the
// five script functions takes.

const assert = require('node:assert/strict');
const path = require('node:path');
const { after } = require('node:test');
const { POOL_SIZE, untilSim } = require('./sim-wait');

const ROOT = path.resolve(__dirname, '..', '..');

// scripts/with-asan.sh points the same tests at the sanitized build.
const MODULE_PATH = path.resolve(
  ROOT, process.env.TESSALY_SIM_MODULE || 'build/sim/tessaly.node');

const tessaly = require(MODULE_PATH);
const sim = tessaly.__sim;

// Nothing of the stand-in outlives the file's tests: a held dialog's pool
// thread would keep the process alive. A test that holds dialogs also lets
// them go itself as it ends (holdsDialogs), so that a failure in it holds
// nothing for whatever runs next.
after(() => sim.reset());

// HRESULTs as the sim takes them (signed 32 bits).
const E_FAIL = 0x80004005 | 0;
const E_ACCESSDENIED = 0x80070005 | 0;

// Counts calls of the handlers it makes; verify() checks every count, so a
// handler that ran twice or never shows up at the end of the test.
function callCounter() {
  const checks = [];
  function mustCall(fn = () => {}, expected = 1, what = fn.name) {
    const check = { what: what || 'a handler', expected, actual: 0 };
    checks.push(check);
    return function counted(...args) {
      check.actual += 1;
      return fn.apply(this, args);
    };
  }
  function mustNotCall(what) {
    return mustCall((value) => {
      throw new Error(`${what} ran with ${String(value)}`);
    }, 0, what);
  }
  function verify() {
    for (const check of checks) {
      assert.equal(check.actual, check.expected,
        `${check.what} ran ${check.actual} times, expected ${check.expected}`);
    }
  }
  return { mustCall, mustNotCall, verify };
}

// The value of a promise that must fulfil, through counted handlers.
function fulfilment(calls, promise) {
  assert.ok(promise instanceof Promise, 'the call gave no promise');
  return promise.then(calls.mustCall((value) => value, 1, 'the fulfilment'),
    calls.mustNotCall('the rejection handler'));
}

// The reason of a promise that must reject, through counted handlers.
function rejection(calls, promise) {
  assert.ok(promise instanceof Promise, 'the call gave no promise');
  return promise.then(calls.mustNotCall('the fulfilment handler'),
    calls.mustCall((reason) => reason, 1, 'the rejection'));
}

// What a call that must throw threw, whatever the value (an Error, a
// string, undefined).
function thrownBy(fn) {
  try {
    fn();
  } catch (value) {
    return { value };
  }
  return assert.fail('the call did not throw');
}

// Every case starts from a fresh simulated platform.
function startCase() {
  sim.reset();
  return callCounter();
}

// Nothing held, nothing released twice, COM balanced on every thread.
function assertClean() {
  const audit = sim.audit();
  assert.equal(audit.clean, true, `audit: ${audit.problems}`);
  assert.equal(sim.showing(), 0, 'a dialog is still open');
}

// Right after a call threw: its record and every copy are already released
// (a job would still hold them) and no platform call was made.
function assertNothingStarted(what) {
  assert.equal(sim.audit().bindingHeapBlocks, 0, `${what}: blocks left`);
  assert.deepEqual(sim.journal(), [], `${what}: platform calls made`);
}

function endCase(calls) {
  calls.verify();
  assertClean();
}

// The operations of the journal since the last reset, in order.
function operations() {
  return sim.journal().map((call) => call.operation);
}

// Resolves once `predicate` holds, following the stand-in's changes; fails
// with `what` if it never does (see sim-wait.js).
function until(what, predicate) {
  return untilSim(sim, what, predicate);
}

// A job is destroyed on the main thread after its dialog has gone; only then
// is its record released.
function untilJobsGone(what) {
  return until(`${what}: the dialogs to close and the jobs to go`,
    () => sim.showing() === 0 && sim.audit().bindingHeapBlocks === 0);
}

// For a test that holds dialogs open: when it ends, passed or failed, every
// dialog it left held is let go and every answer not yet taken is dropped,
// so that the pool threads come back and the file ends and reports.
function holdsDialogs(t) {
  t.after(() => sim.reset());
}

// The five functions: whether position 0 holds the filters, the text
// fields at the following positions, and whether they settle with a list.
const TEXTS_OF_OPEN = ['defaultPath', 'title', 'acceptLabel', 'cancelLabel'];
const FUNCTIONS = [
  { name: 'pickFile', filters: true, texts: TEXTS_OF_OPEN, list: false },
  { name: 'pickFiles', filters: true, texts: TEXTS_OF_OPEN, list: true },
  { name: 'pickDirectory', filters: false, texts: TEXTS_OF_OPEN, list: false },
  { name: 'pickDirectories', filters: false, texts: TEXTS_OF_OPEN, list: true },
  {
    name: 'pickSaveFile',
    filters: true,
    texts: ['defaultPath', 'defaultName', 'title', 'acceptLabel',
      'cancelLabel'],
    list: false,
  },
];
const FILE_FUNCTIONS = FUNCTIONS.filter((fn) => fn.filters);

// Where each text field shows: the Shell call that sets it and the field of
// __sim.shown() that holds it (and its value when never set).
const TEXT_EFFECTS = {
  defaultPath: { operation: 'SHCreateItemFromParsingName',
    shown: 'defaultFolder', unset: '' },
  defaultName: { operation: 'SetFileName', shown: 'fileName', unset: null },
  title: { operation: 'SetTitle', shown: 'title', unset: '' },
  acceptLabel: { operation: 'SetOkButtonLabel', shown: 'okLabel', unset: '' },
  cancelLabel: { operation: 'SetCancelButtonLabel', shown: 'cancelLabel',
    unset: '' },
};
const TEXT_OPERATIONS = Object.values(TEXT_EFFECTS).map((e) => e.operation);

// The positional arguments of a call: the filters first where the function
// takes them, then each text field at its position (undefined when not given).
function argumentsFor(fn, { filters = [], ...texts } = {}) {
  const values = fn.texts.map((field) => texts[field]);
  return fn.filters ? [filters, ...values] : values;
}

// The position of a text field in the function's arguments.
function positionOf(fn, field) {
  const index = fn.texts.indexOf(field);
  assert.ok(index >= 0, `${fn.name} has no ${field}`);
  return (fn.filters ? 1 : 0) + index;
}

// The position of the options object: after the last positional argument.
function optionsAt(fn) {
  return (fn.filters ? 1 : 0) + fn.texts.length;
}

// The arguments of a call with an options object after the last position.
function withOptions(fn, options, texts = {}) {
  const args = argumentsFor(fn, texts);
  assert.equal(args.length, optionsAt(fn));
  return [...args, options];
}

function call(fn, args) {
  return tessaly[fn.name](...args);
}

module.exports = {
  MODULE_PATH,
  POOL_SIZE,
  tessaly,
  sim,
  E_FAIL,
  E_ACCESSDENIED,
  callCounter,
  fulfilment,
  rejection,
  thrownBy,
  startCase,
  assertClean,
  assertNothingStarted,
  endCase,
  operations,
  until,
  untilJobsGone,
  holdsDialogs,
  FUNCTIONS,
  FILE_FUNCTIONS,
  TEXT_EFFECTS,
  TEXT_OPERATIONS,
  argumentsFor,
  positionOf,
  withOptions,
  call,
};
