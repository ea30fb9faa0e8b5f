'use strict';
// How each call's promise settles: with the chosen path or paths, with null
// on cancel, or rejected with the backend's text, and with nothing left
// held afterwards.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  tessaly, sim, E_FAIL, E_ACCESSDENIED, FUNCTIONS, argumentsFor, call,
  fulfilment, rejection, startCase, endCase, operations,
} = require('./helpers');

// An item of the Shell namespace that has no file-system path.
const VIRTUAL_ITEM = '::{20D04FE0-3AEA-1069-A2D8-08002B30309D}';
const LONG_PATH = `C:\\${'long name '.repeat(600)}.txt`;

// A rejection as the backend makes it: a plain Error with exactly its text.
function assertBackendError(error, message, what) {
  assert.ok(error instanceof Error, `${what}: ${error}`);
  assert.equal(Object.getPrototypeOf(error), Error.prototype, what);
  assert.equal(error.message, message, what);
  assert.equal('code' in error, false, `${what}: has a code`);
}

test('a choice fulfils with the path, or every path in the set\'s order',
  async () => {
    const cases = [
      // [function, the user's choice, the fulfilment]
      ['pickFile', ['C:\\Users\\Ünï\\a.txt'], 'C:\\Users\\Ünï\\a.txt'],
      ['pickFile', [LONG_PATH], LONG_PATH],
      ['pickFiles', ['C:\\b.txt'], ['C:\\b.txt']],
      ['pickFiles', ['C:\\b.txt', 'C:\\a.txt', 'D:\\ü ✓ 𝄞.txt'],
        ['C:\\b.txt', 'C:\\a.txt', 'D:\\ü ✓ 𝄞.txt']],
      ['pickDirectory', ['C:\\Folder ✓'], 'C:\\Folder ✓'],
      // One folder comes back as the Shell's parsing name, which a folder
      // outside the file system has too.
      ['pickDirectory', [VIRTUAL_ITEM], VIRTUAL_ITEM],
      ['pickDirectories', ['C:\\Two', 'C:\\One', LONG_PATH],
        ['C:\\Two', 'C:\\One', LONG_PATH]],
      ['pickSaveFile', ['C:\\saved ✓.txt'], 'C:\\saved ✓.txt'],
    ];
    for (const [name, paths, expected] of cases) {
      const fn = FUNCTIONS.find((f) => f.name === name);
      const calls = startCase();
      sim.answer({ kind: 'choose', paths });
      const value = await fulfilment(calls, call(fn, argumentsFor(fn)));
      assert.deepEqual(value, expected, name);
      assert.equal(Array.isArray(value), fn.list, name);
      endCase(calls);
    }
  });

test('a cancelled dialog fulfils every function with null', async () => {
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    sim.answer({ kind: 'cancel' });
    // Never an empty list for the two list functions.
    assert.equal(await fulfilment(calls, call(fn, argumentsFor(fn))), null,
      fn.name);
    assert.ok(operations().includes('Show'), fn.name);
    endCase(calls);
  }
});

test('a backend failure rejects with its text exactly', async () => {
  const choose = () => sim.answer({ kind: 'choose', paths: ['C:\\a.txt'] });
  const cases = [
    {
      name: 'pickFile',
      args: [[]],
      fault: () => sim.failCall('CoCreateInstance', 1, E_FAIL),
      message: 'Could not create dialog.',
    },
    {
      name: 'pickFile',
      args: [[{ name: 'Text', extensions: 'txt' }]],
      fault: () => sim.failCall('SetFileTypes', 1, E_FAIL),
      message: 'Failed to set the allowable file types for the drop-down menu.',
    },
    {
      name: 'pickFile',
      args: [[]],
      fault: () => {
        choose();
        sim.failCall('GetDisplayName', 1, E_FAIL);
      },
      message: 'Could not get file path from shell item returned by dialog.',
    },
    {
      name: 'pickFiles',
      args: [[], undefined, 'Title'],
      fault: () => sim.failCall('SetTitle', 1, E_FAIL),
      message: 'Failed to set title.',
    },
    {
      name: 'pickDirectory',
      args: [],
      fault: () => sim.answer({ kind: 'fail', showResult: E_FAIL }),
      message: 'File dialog box show failed.',
    },
    {
      name: 'pickDirectory',
      args: [undefined, undefined, undefined, 'Stop'],
      fault: () => sim.failCall('SetCancelButtonLabel', 1, E_FAIL),
      message: 'Failed to set cancel button label.',
    },
    {
      name: 'pickDirectories',
      args: [],
      fault: () => {
        choose();
        sim.failCall('GetResults', 1, E_FAIL);
      },
      message: 'Could not get shell items.',
    },
    {
      name: 'pickSaveFile',
      args: [[], undefined, 'name.txt'],
      fault: () => sim.failCall('SetFileName', 1, E_FAIL),
      message: 'Failed to set default file name.',
    },
    {
      name: 'pickSaveFile',
      args: [[], 'C:\\denied'],
      fault: () => sim.setParsingResult('C:\\denied', E_ACCESSDENIED),
      message: 'Failed to create ShellItem for setting the default path.',
    },
  ];
  for (const { name, args, fault, message } of cases) {
    const calls = startCase();
    fault();
    const error = await rejection(calls, tessaly[name](...args));
    assertBackendError(error, message, name);
    endCase(calls);
  }
});

test('a set whose count or a path cannot be read rejects with its text',
  async () => {
    const paths = ['C:\\one', 'C:\\two', 'C:\\three'];
    const cases = [
      {
        what: 'the count',
        fault: () => sim.failCall('GetCount', 1, E_FAIL),
        message: 'Could not get path count.',
      },
      {
        what: 'the second item',
        fault: () => sim.failCall('GetItemAt', 2, E_FAIL),
        message: 'Could not get shell item.',
      },
      {
        what: 'the second item\'s path',
        fault: () => sim.failCall('GetDisplayName', 2, E_FAIL),
        message: 'Could not get file path from shell item.',
      },
      {
        what: 'an item outside the file system',
        choice: ['C:\\one', VIRTUAL_ITEM, 'C:\\three'],
        message: 'Could not get file path from shell item.',
      },
      {
        what: 'the copy of the last path',
        // The copy of the last path is the backend's last allocation.
        fault: (lastAllocation) =>
          sim.failAllocation('backend', lastAllocation),
        message: 'PKRi_Malloc failed.',
      },
    ];
    for (const fn of FUNCTIONS.filter((f) => f.list)) {
      let calls = startCase();
      sim.answer({ kind: 'choose', paths });
      assert.deepEqual(await fulfilment(calls, call(fn, argumentsFor(fn))),
        paths);
      const lastAllocation = sim.allocationCount('backend');
      endCase(calls);

      for (const { what, choice = paths, fault, message } of cases) {
        calls = startCase();
        sim.answer({ kind: 'choose', paths: choice });
        if (fault) fault(lastAllocation);
        const error = await rejection(calls, call(fn, argumentsFor(fn)));
        assertBackendError(error, message, `${fn.name}, ${what}`);
        // Paths read before the failure were freed, the set released.
        endCase(calls);
      }
    }
  });

test('when COM does not start, the dialog is still tried', async () => {
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    sim.failCall('CoInitializeEx', 1, E_FAIL);
    sim.answer({ kind: 'choose', paths: ['C:\\a.txt'] });
    const error = await rejection(calls, call(fn, argumentsFor(fn)));
    assertBackendError(error, 'Could not create dialog.', fn.name);
    const created =
      sim.journal().find((c) => c.operation === 'CoCreateInstance');
    assert.equal(created.result, 'CO_E_NOTINITIALIZED', fn.name);
    // Nothing was started, so nothing is ended.
    assert.ok(!operations().includes('CoUninitialize'), fn.name);
    endCase(calls);
  }
});

// An accepted choice of nothing: the list functions fulfil with an empty
// array (not null), the single ones have no item to give.
test('a choice of no items', async () => {
  const expected = {
    pickFile: 'Could not get shell item from dialog.',
    pickFiles: [],
    pickDirectory: 'Could not get shell item from dialog.',
    pickDirectories: [],
    pickSaveFile: 'Could not get shell item from dialog.',
  };
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    sim.answer({ kind: 'choose', paths: [] });
    const promise = call(fn, argumentsFor(fn));
    if (Array.isArray(expected[fn.name])) {
      assert.deepEqual(await fulfilment(calls, promise), [], fn.name);
    } else {
      assertBackendError(await rejection(calls, promise), expected[fn.name],
        fn.name);
    }
    endCase(calls);
  }
});
