'use strict';
// Running out of memory in the binding: each of its blocks (text copies,
// filter list, record) failing in turn makes the call throw "Out of memory."
// and leaves nothing behind, unless an earlier exception of the call stands.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  sim, FUNCTIONS, FILE_FUNCTIONS, argumentsFor, withOptions, call, fulfilment,
  rejection, thrownBy, startCase, endCase, assertNothingStarted,
} = require('./helpers');

// A call with every argument present.
const FULL = {
  filters: [
    { name: 'Images', extensions: 'png,jpg' },
    { name: 'Text', extensions: 'txt' },
  ],
  defaultPath: 'C:\\start',
  defaultName: 'name.txt',
  title: 'Title',
  acceptLabel: 'Go',
  cancelLabel: 'Stop',
};

// The binding allocations that a call with these arguments makes.
async function allocationsOf(fn, args) {
  const calls = startCase();
  assert.equal(await fulfilment(calls, call(fn, args)), null);
  const count = sim.allocationCount('binding');
  endCase(calls);
  return count;
}

function assertOutOfMemory(error, what) {
  assert.ok(error instanceof Error, `${what}: ${error}`);
  assert.ok(!(error instanceof TypeError), `${what}: ${error}`);
  assert.equal(error.message, 'Out of memory.', what);
}

test('each binding allocation failing in turn throws "Out of memory."',
  async () => {
    for (const fn of FUNCTIONS) {
      const args = argumentsFor(fn, FULL);
      const total = await allocationsOf(fn, args);
      // At least the record and one copy per text.
      assert.ok(total > fn.texts.length, `${fn.name}: ${total} allocations`);
      for (let k = 1; k <= total; k += 1) {
        const what = `${fn.name}, allocation ${k} of ${total}`;
        const calls = startCase();
        sim.failAllocation('binding', k);
        const { value: error } = thrownBy(() => call(fn, args));
        assertOutOfMemory(error, what);
        assertNothingStarted(what);
        endCase(calls);
      }
      // One past the last allocation fails nothing: the walk saw them all,
      // and the module still works.
      const calls = startCase();
      sim.failAllocation('binding', total + 1);
      assert.equal(await fulfilment(calls, call(fn, args)), null, fn.name);
      endCase(calls);
    }
  });

test('an allocation failure and a wrong text: the first in order wins',
  async () => {
    for (const fn of FUNCTIONS) {
      // The texts are copied last, one block each, in position order.
      const beforeTexts = await allocationsOf(fn,
        argumentsFor(fn, { filters: FULL.filters }));
      fn.texts.forEach((field, index) => {
        const copy = beforeTexts + index + 1;
        const next = fn.texts[index + 1];
        const previous = fn.texts[index - 1];
        if (next !== undefined) {
          const what = `${fn.name}: ${field} not copied, ${next} null`;
          const calls = startCase();
          sim.failAllocation('binding', copy);
          const { value } = thrownBy(() =>
            call(fn, argumentsFor(fn, { ...FULL, [next]: null })));
          assertOutOfMemory(value, what);
          assertNothingStarted(what);
          endCase(calls);
        }
        if (previous !== undefined) {
          const what = `${fn.name}: ${previous} null, ${field} not copied`;
          const calls = startCase();
          sim.failAllocation('binding', copy);
          // A wrong text still gets its (empty) block, so the count holds.
          const { value } = thrownBy(() =>
            call(fn, argumentsFor(fn, { ...FULL, [previous]: null })));
          assert.ok(value instanceof TypeError, `${what}: ${value}`);
          assertNothingStarted(what);
          endCase(calls);
        }
      });
    }
  });

test('a wrong filter stands over a later allocation failure', async () => {
  for (const fn of FILE_FUNCTIONS) {
    const total = await allocationsOf(fn, argumentsFor(fn, FULL));
    const calls = startCase();
    sim.failAllocation('binding', total);
    const filters = [FULL.filters[0], { name: 'No extensions' }];
    const { value } = thrownBy(() =>
      call(fn, argumentsFor(fn, { ...FULL, filters })));
    assert.ok(value instanceof TypeError, `${fn.name}: ${value}`);
    assertNothingStarted(fn.name);
    endCase(calls);
  }
});

// Every further setting that copies a text: the name, and the ids and
// labels of a check box and of a list whose initial value is named. The
// texts share blocks; a label longer than a block's room takes one of its
// own, and the texts after it another.
const EXTRAS = {
  showHidden: true,
  rememberAs: 'purpose ✓',
  filterIndex: 1,
  choices: [
    { id: 'readOnly', label: 'Read-only '.repeat(1000), value: true },
    { id: 'format', label: 'Format', value: 'tsv', values: [
      { id: 'csv', label: 'CSV' }, { id: 'tsv', label: 'TSV' }] },
  ],
  details: true,
};

test('each allocation of the further settings failing in turn throws ' +
  '"Out of memory."', async () => {
  for (const fn of FUNCTIONS) {
    const before = await allocationsOf(fn, argumentsFor(fn, FULL));
    const args = withOptions(fn, EXTRAS, FULL);
    const total = await allocationsOf(fn, args);
    // Three blocks of texts at least, and the record that holds them.
    assert.ok(total - before >= 4,
      `${fn.name}: ${total - before} allocations`);
    // The positional arguments' blocks come first (the test above fails
    // them); the settings are read after them.
    for (let k = before + 1; k <= total; k += 1) {
      const what = `${fn.name}, allocation ${k} of ${total}`;
      const calls = startCase();
      sim.failAllocation('binding', k);
      const { value: error } = thrownBy(() => call(fn, args));
      assertOutOfMemory(error, what);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});

// The job copies what the user chose on the pool thread; a copy that cannot
// be allocated rejects the call, and the backend's path and path set are
// still freed and released, once.
test('a chosen path that cannot be copied rejects with "Out of memory."',
  async () => {
    for (const fn of FUNCTIONS) {
      const chosen = fn.list ? ['C:\\Users\\Ünï\\a.txt', 'C:\\b.txt']
        : ['C:\\Users\\Ünï\\a.txt'];
      const args = argumentsFor(fn, FULL);
      const record = await allocationsOf(fn, args);
      let calls = startCase();
      sim.answer({ kind: 'choose', paths: chosen });
      const value = await fulfilment(calls, call(fn, args));
      assert.deepEqual(value, fn.list ? chosen : chosen[0], fn.name);
      const total = sim.allocationCount('binding');
      endCase(calls);
      // One block per path, and the list's own block for several.
      assert.equal(total - record, fn.list ? 1 + chosen.length : 1, fn.name);
      for (let k = record + 1; k <= total; k += 1) {
        const what = `${fn.name}, allocation ${k} of ${total}`;
        calls = startCase();
        sim.answer({ kind: 'choose', paths: chosen });
        sim.failAllocation('binding', k);
        const error = await rejection(calls, call(fn, args));
        assertOutOfMemory(error, what);
        endCase(calls);
      }
    }
  });
