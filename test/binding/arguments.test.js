'use strict';
// Reading the script arguments: which position fills which setting, what
// absent, empty and wrong values do, how the filters are read, and that a
// call whose reading raised an exception throws it and starts nothing.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  tessaly, sim, FUNCTIONS, FILE_FUNCTIONS, TEXT_EFFECTS, TEXT_OPERATIONS,
  argumentsFor, positionOf, call, fulfilment, thrownBy, startCase, endCase,
  assertNothingStarted, operations,
} = require('./helpers');

const ALL_FILES = { name: 'All files', pattern: '*.*' };

// The text operations of the journal, in order.
function textOperations() {
  return operations().filter((op) => TEXT_OPERATIONS.includes(op));
}

test('each text position fills its own setting and no other', async () => {
  const values = [
    // [label, argument, what the dialog gets]
    ['plain', 'Plain text'],
    ['non-ASCII', 'Öffnen ✓ 𝄞 жя'],
    ['cut at U+0000', 'kept\u0000dropped', 'kept'],
  ];
  for (const fn of FUNCTIONS) {
    for (const field of fn.texts) {
      for (const [label, value, expected = value] of values) {
        const what = `${fn.name} ${field} (position ${positionOf(fn, field)})` +
          `, ${label}`;
        const calls = startCase();
        // Every other position is undefined, also those before this one.
        const args = argumentsFor(fn, { [field]: value });
        assert.equal(await fulfilment(calls, call(fn, args)), null, what);
        const [shown] = sim.shown();
        for (const other of fn.texts) {
          const effect = TEXT_EFFECTS[other];
          assert.equal(shown[effect.shown],
            other === field ? expected : effect.unset, `${what}: ${other}`);
        }
        assert.deepEqual(textOperations(), [TEXT_EFFECTS[field].operation],
          what);
        endCase(calls);
      }
    }
  }
});

test('absent and empty texts leave every setting to the dialog', async () => {
  const cases = [
    // [label, the arguments of a call]
    ['missing', (fn) => (fn.filters ? [[]] : [])],
    ['undefined', (fn) => argumentsFor(fn, {})],
    ["''", (fn) => argumentsFor(fn, textsOf(fn, ''))],
    // Cut at U+0000, the text is present but empty.
    ["'\\0' first", (fn) => argumentsFor(fn, textsOf(fn, '\u0000tail'))],
  ];
  for (const fn of FUNCTIONS) {
    for (const [label, argsOf] of cases) {
      const what = `${fn.name}, ${label}`;
      const calls = startCase();
      assert.equal(await fulfilment(calls, call(fn, argsOf(fn))), null, what);
      assert.deepEqual(textOperations(), [], what);
      const [shown] = sim.shown();
      for (const field of fn.texts) {
        const effect = TEXT_EFFECTS[field];
        assert.equal(shown[effect.shown], effect.unset, `${what}: ${field}`);
      }
      endCase(calls);
    }
  }
});

// Every text field of the function set to `value`.
function textsOf(fn, value) {
  return Object.fromEntries(fn.texts.map((field) => [field, value]));
}

test('arguments past the last position are not read', async () => {
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    // Any of these would throw if it were read as a text.
    const extra = [null, 42, {}, Symbol('extra'), 'also ignored'];
    const args = [...argumentsFor(fn, textsOf(fn, 'set')), ...extra];
    assert.equal(await fulfilment(calls, call(fn, args)), null, fn.name);
    assert.equal(textOperations().length, fn.texts.length, fn.name);
    endCase(calls);
  }
});

test('a text that is not a string throws the host TypeError at once', () => {
  for (const fn of FUNCTIONS) {
    for (const field of fn.texts) {
      const calls = startCase();
      const values = [
        ['null', null],
        ['number', 42],
        ['zero', 0],
        ['boolean', false],
        ['object', {}],
        ['array', ['text']],
        ['String object', new String('text')],
        // Never converted: its toString must not run.
        ['object with toString', { toString: calls.mustNotCall('toString') }],
        ['symbol', Symbol('text')],
        ['bigint', 10n],
        ['function', () => 'text'],
      ];
      for (const [label, value] of values) {
        const what = `${fn.name} ${field}, ${label}`;
        const args = argumentsFor(fn, { [field]: value });
        const { value: error } = thrownBy(() => call(fn, args));
        assert.ok(error instanceof TypeError, `${what}: ${error}`);
        assertNothingStarted(what);
      }
      endCase(calls);
    }
  }
});

test('filters that are not an array throw an Error, not a TypeError', () => {
  const cases = [
    ['missing', (fn) => () => tessaly[fn.name]()],
    ['undefined', (fn) => () => tessaly[fn.name](undefined)],
    ['null', (fn) => () => tessaly[fn.name](null)],
    ['an object', (fn) => () => tessaly[fn.name]({})],
    ['array-like', (fn) => () => tessaly[fn.name](
      { length: 1, 0: { name: 'Text', extensions: 'txt' } })],
    ['a string', (fn) => () => tessaly[fn.name]('png')],
    // The host's array check does not look through a proxy.
    ['a proxy of an array', (fn) => () => tessaly[fn.name](new Proxy([], {}))],
    // The filters are read first, so their Error wins over later TypeErrors.
    ['null, and every text wrong too', (fn) => () => tessaly[fn.name](
      ...argumentsFor(fn, { filters: null, ...textsOf(fn, 42) }))],
  ];
  for (const fn of FILE_FUNCTIONS) {
    for (const [label, callOf] of cases) {
      const what = `${fn.name}, ${label}`;
      const calls = startCase();
      const { value: error } = thrownBy(callOf(fn));
      assert.ok(error instanceof Error, `${what}: ${error}`);
      assert.ok(!(error instanceof TypeError), `${what}: ${error}`);
      assertNothingStarted(what);
      endCase(calls);
    }
  }
});

test('an empty filters array leaves "All files" alone', async () => {
  for (const fn of FILE_FUNCTIONS) {
    const calls = startCase();
    assert.equal(await fulfilment(calls, call(fn, [[]])), null, fn.name);
    const [shown] = sim.shown();
    assert.deepEqual(shown.fileTypes, [ALL_FILES], fn.name);
    assert.equal(shown.fileTypeIndex, 0, fn.name);
    assert.equal(shown.defaultExtension, null, fn.name);
    const ops = operations();
    assert.ok(!ops.includes('SetFileTypeIndex'), fn.name);
    assert.ok(!ops.includes('SetDefaultExtension'), fn.name);
    endCase(calls);
  }
});

// A filter whose properties come from getters on its class.
class GetterFilter {
  #name;
  #extensions;
  constructor(name, extensions) {
    this.#name = name;
    this.#extensions = extensions;
  }
  get name() { return this.#name; }
  get extensions() { return this.#extensions; }
}

test('each filter\'s name and extensions reach the dialog unchanged',
  async () => {
    const cases = [
      {
        filters: [
          { name: 'Images (png, jpg)', extensions: 'png,jpg', other: 1 },
          { name: ' Mixed.Case ', extensions: ' PNG, .Jpg,,' },
          new GetterFilter('Ünï ✓ 𝄞', 'txt'),
          Object.create({ name: 'Inherited', extensions: 'md' }),
          { name: 'cut\u0000here', extensions: 'a\u0000b,c' },
          { name: '', extensions: '' },
        ],
        fileTypes: [
          { name: 'Images (png, jpg)', pattern: '*.png;*.jpg' },
          { name: ' Mixed.Case ', pattern: '*. PNG;*. .Jpg;*.;*.' },
          { name: 'Ünï ✓ 𝄞', pattern: '*.txt' },
          { name: 'Inherited', pattern: '*.md' },
          { name: 'cut', pattern: '*.a' },
          { name: '', pattern: '*.' },
          ALL_FILES,
        ],
        defaultExtension: 'png',
      },
      {
        // The first extension of the first filter, spaces and dots kept.
        filters: [{ name: 'Odd', extensions: ' PNG, .Jpg' }],
        fileTypes: [{ name: 'Odd', pattern: '*. PNG;*. .Jpg' }, ALL_FILES],
        defaultExtension: ' PNG',
      },
    ];
    for (const fn of FILE_FUNCTIONS) {
      for (const { filters, fileTypes, defaultExtension } of cases) {
        const calls = startCase();
        assert.equal(await fulfilment(calls, call(fn, [filters])), null);
        const [shown] = sim.shown();
        assert.deepEqual(shown.fileTypes, fileTypes, fn.name);
        assert.equal(shown.fileTypeIndex, 1, fn.name);
        assert.equal(shown.defaultExtension, defaultExtension, fn.name);
        endCase(calls);
      }
    }
  });

test('a filter element that is not a filter object throws a TypeError',
  () => {
    const HOLE = Symbol('hole');
    const elements = [
      ['null', null],
      ['undefined', undefined],
      ['a hole', HOLE],
      ['a number', 5],
      ['a string', 'png'],
      ['without extensions', { name: 'Text' }],
      ['without name', { extensions: 'txt' }],
      ['a number name', { name: 1, extensions: 'txt' }],
      ['null extensions', { name: 'Text', extensions: null }],
      ['an array of extensions', { name: 'Text', extensions: ['txt'] }],
    ];
    const good = { name: 'Good', extensions: 'txt' };
    for (const fn of FILE_FUNCTIONS) {
      for (const [label, element] of elements) {
        const what = `${fn.name}, element ${label}`;
        const calls = startCase();
        // Between two good elements; a hole is an index never set.
        const filters = [good];
        filters.length = 3;
        filters[2] = good;
        if (element !== HOLE) filters[1] = element;
        const { value: error } = thrownBy(() => call(fn, [filters]));
        assert.ok(error instanceof TypeError, `${what}: ${error}`);
        assertNothingStarted(what);
        endCase(calls);
      }
    }
  });

test('filter reads are made element, name, extensions, index by index',
  async () => {
    for (const fn of FILE_FUNCTIONS) {
      const calls = startCase();
      const log = [];
      const filters = new Array(3);
      // Index 0: an index getter giving a proxy.
      Object.defineProperty(filters, 0, {
        get() {
          log.push('element 0');
          return new Proxy({ name: 'Zero', extensions: 'a' }, {
            get(target, key) {
              log.push(`0.${String(key)}`);
              return target[key];
            },
          });
        },
      });
      // Index 1: an index getter giving an object with accessors.
      Object.defineProperty(filters, 1, {
        get() {
          log.push('element 1');
          return {
            get name() { log.push('1.name'); return 'One'; },
            get extensions() { log.push('1.extensions'); return 'b'; },
          };
        },
      });
      // Index 2 is a hole: its read reaches the `get` trap of a proxy
      // that stands in for the array's prototype.
      Object.setPrototypeOf(filters, new Proxy(Array.prototype, {
        get(target, key, receiver) {
          if (key !== '2') return Reflect.get(target, key, receiver);
          log.push('element 2');
          return {
            get name() { log.push('2.name'); return 'Two'; },
            get extensions() { log.push('2.extensions'); return 'c'; },
          };
        },
      }));

      const promise = call(fn, [filters]);
      assert.deepEqual(log, [
        'element 0', '0.name', '0.extensions',
        'element 1', '1.name', '1.extensions',
        'element 2', '2.name', '2.extensions',
      ], fn.name);
      assert.equal(await fulfilment(calls, promise), null);
      assert.deepEqual(sim.shown()[0].fileTypes, [
        { name: 'Zero', pattern: '*.a' },
        { name: 'One', pattern: '*.b' },
        { name: 'Two', pattern: '*.c' },
        ALL_FILES,
      ], fn.name);
      endCase(calls);
    }
  });

// Filters of `count` elements whose every read is logged; the read named
// `throwAt` throws `thrown`.
function loggedFilters(log, count, throwAt, thrown) {
  const filters = [];
  for (let i = 0; i < count; i += 1) {
    const element = {};
    for (const key of ['name', 'extensions']) {
      Object.defineProperty(element, key, {
        get() {
          log.push(`${i}.${key}`);
          if (throwAt === `${i}.${key}`) throw thrown;
          return `${key} ${i}`;
        },
      });
    }
    Object.defineProperty(filters, i, {
      enumerable: true,
      get() {
        log.push(`element ${i}`);
        if (throwAt === `element ${i}`) throw thrown;
        return element;
      },
    });
  }
  return filters;
}

test('the first exception of a call is the one thrown; no read follows it',
  () => {
    const cases = [
      {
        label: 'a property getter throws an Error',
        throwAt: '1.extensions',
        thrown: new RangeError('from a getter'),
        log: ['element 0', '0.name', '0.extensions',
          'element 1', '1.name', '1.extensions'],
      },
      {
        label: 'an element read throws a string',
        throwAt: 'element 1',
        thrown: 'thrown text',
        log: ['element 0', '0.name', '0.extensions', 'element 1'],
      },
      {
        label: 'the first name getter throws undefined',
        throwAt: '0.name',
        thrown: undefined,
        log: ['element 0', '0.name'],
      },
    ];
    for (const fn of FILE_FUNCTIONS) {
      for (const { label, throwAt, thrown, log: expectedLog } of cases) {
        const what = `${fn.name}, ${label}`;
        const calls = startCase();
        const log = [];
        // Every text is wrong too: those TypeErrors come later and lose.
        const args = argumentsFor(fn, {
          filters: loggedFilters(log, 3, throwAt, thrown),
          ...textsOf(fn, null),
        });
        const { value } = thrownBy(() => call(fn, args));
        assert.equal(value, thrown, what);
        // Once an exception is pending the host runs no more script code.
        assert.deepEqual(log, expectedLog, what);
        assertNothingStarted(what);
        endCase(calls);
      }
    }
  });

test('after a call threw, the next call opens the only dialog', async () => {
  const throwing = {
    pickFile: () => tessaly.pickFile([null]),
    pickFiles: () => tessaly.pickFiles([], 'C:\\start', 1),
    pickDirectory: () => tessaly.pickDirectory(undefined, undefined, {}),
    pickDirectories: () => tessaly.pickDirectories(true),
    pickSaveFile: () => tessaly.pickSaveFile([{ name: 'x' }], 'C:\\start'),
  };
  for (const fn of FUNCTIONS) {
    const calls = startCase();
    thrownBy(throwing[fn.name]);
    assertNothingStarted(fn.name);
    assert.equal(await fulfilment(calls, call(fn, argumentsFor(fn))), null);
    // Only the second call made a dialog, on one thread.
    const ops = operations();
    assert.equal(ops.filter((op) => op === 'CoCreateInstance').length, 1);
    assert.equal(ops.filter((op) => op === 'Show').length, 1);
    assert.equal(new Set(sim.journal().map((c) => c.thread)).size, 1);
    endCase(calls);
  }
});

test('a getter may call the module, even a call that throws', async () => {
  for (const fn of FILE_FUNCTIONS) {
    const calls = startCase();
    sim.answer({ kind: 'choose', paths: ['C:\\inner'], title: 'inner' });
    sim.answer({ kind: 'choose', paths: ['C:\\outer.txt'], title: 'outer' });
    let inner;
    let innerError;
    const filters = [{
      get name() {
        inner = tessaly.pickDirectory(undefined, 'inner');
        // Caught here, the inner exception is no exception of the outer call.
        try {
          tessaly.pickFile(null);
        } catch (error) {
          innerError = error;
        }
        return 'Outer';
      },
      extensions: 'txt',
    }];
    const outer = call(fn, argumentsFor(fn, { filters, title: 'outer' }));
    assert.ok(innerError instanceof Error, fn.name);
    assert.equal(await fulfilment(calls, inner), 'C:\\inner');
    assert.deepEqual(await fulfilment(calls, outer),
      fn.list ? ['C:\\outer.txt'] : 'C:\\outer.txt');
    assert.equal(sim.shown().find((d) => d.title === 'outer').fileTypes[0].name,
      'Outer');
    endCase(calls);
  }
});
