'use strict';
// What loading the module gives, and the delay-load hook's choice of the
// module that provides Node-API on Windows.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { tessaly, sim, FUNCTIONS, startCase, endCase } = require('./helpers');

test('exports the six functions in order, then the test-only control',
  () => {
    const calls = startCase();
    const names = [...FUNCTIONS.map((fn) => fn.name), 'showMessageBox'];
    assert.deepEqual(Object.keys(tessaly), [...names, '__sim']);
    for (const name of names) {
      assert.equal(typeof tessaly[name], 'function', name);
      // Registered without a name of their own.
      assert.equal(tessaly[name].name, '', name);
    }
    endCase(calls);
  });

test('the host hook answers only the pre-load of node.exe', () => {
  const calls = startCase();
  const PRE_LOAD = 1;
  const cases = [
    // [notification, library name, libnode loaded, expected]
    [PRE_LOAD, 'node.exe', true, 'libnode'],
    [PRE_LOAD, 'node.exe', false, 'main'],
    [PRE_LOAD, 'NODE.EXE', true, 'libnode'],
    [PRE_LOAD, 'NODE.EXE', false, 'main'],
    [PRE_LOAD, 'Node.Exe', false, 'main'],
    [PRE_LOAD, 'nOdE.eXe', true, 'libnode'],
    // Other libraries keep the default behaviour.
    [PRE_LOAD, 'node.dll', true, null],
    [PRE_LOAD, 'node.exe.x', false, null],
    [PRE_LOAD, 'node.ex', false, null],
    [PRE_LOAD, 'xnode.exe', false, null],
    [PRE_LOAD, 'libnode.dll', true, null],
    [PRE_LOAD, 'kernel32.dll', false, null],
    [PRE_LOAD, '', true, null],
    [PRE_LOAD, null, true, null],
    // So do the other notifications, even for node.exe.
    ...[0, 2, 3, 4, 5].flatMap((notification) => [
      [notification, 'node.exe', true, null],
      [notification, 'node.exe', false, null],
    ]),
  ];
  for (const [notification, name, libnodeLoaded, expected] of cases) {
    assert.equal(sim.resolveHostModule(notification, name, libnodeLoaded),
      expected, `notification ${notification}, ${JSON.stringify(name)}, ` +
      `libnode ${libnodeLoaded ? 'loaded' : 'absent'}`);
  }
  endCase(calls);
});
