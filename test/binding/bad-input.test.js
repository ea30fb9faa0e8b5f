'use strict';
// Hostile and unusual input at every position of every function: the call
// throws what the reading gives or the dialog gets the text as read, the
// process lives on, and nothing is left behind.

const test = require('node:test');
const assert = require('node:assert/strict');
const {
  sim, FUNCTIONS, FILE_FUNCTIONS, TEXT_EFFECTS, argumentsFor, call,
  fulfilment, thrownBy, startCase, endCase, assertNothingStarted,
} = require('./helpers');

const MEGABYTE = 'x'.repeat(1 << 20);

// [label, value, what the dialog shows, or TypeError when the call throws]
const TEXT_CASES = [
  ['NaN', NaN, TypeError],
  ['-0', -0, TypeError],
  ['Infinity', Infinity, TypeError],
  ['true', true, TypeError],
  ['a Date', new Date(0), TypeError],
  ['a frozen object', Object.freeze({ a: 1 }), TypeError],
  ['a revoked proxy', (() => {
    const { proxy, revoke } = Proxy.revocable({}, {});
    revoke();
    return proxy;
  })(), TypeError],
  // JavaScript strings may hold lone surrogates; UTF-8 cannot.
  ['a lone high surrogate', 'a\uD800b', 'a\uFFFDb'],
  ['a lone low surrogate', '\uDC00', '\uFFFD'],
  ['astral characters', '\u{1F4C1} \u{10FFFF}', '\u{1F4C1} \u{10FFFF}'],
  ['a 1 MB string', MEGABYTE, MEGABYTE],
];

test('unusual texts at every position', async () => {
  for (const fn of FUNCTIONS) {
    for (const field of fn.texts) {
      for (const [label, value, expected] of TEXT_CASES) {
        const what = `${fn.name} ${field}, ${label}`;
        const calls = startCase();
        const args = argumentsFor(fn, { [field]: value });
        if (expected === TypeError) {
          const { value: error } = thrownBy(() => call(fn, args));
          assert.ok(error instanceof TypeError, `${what}: ${error}`);
          assertNothingStarted(what);
        } else {
          assert.equal(await fulfilment(calls, call(fn, args)), null, what);
          const [shown] = sim.shown();
          assert.ok(shown[TEXT_EFFECTS[field].shown] === expected, what);
        }
        endCase(calls);
      }
    }
  }
});

function revokedProxy(target) {
  const { proxy, revoke } = Proxy.revocable(target, {});
  revoke();
  return proxy;
}

class Thrown extends Error {}

// [label, filters, the file types shown, or the kind of exception thrown]
const FILTER_CASES = [
  ['a sparse array', (() => {
    const filters = [];
    filters[3] = { name: 'Late', extensions: 'txt' };
    return filters;
  })(), TypeError],
  ['a revoked proxy as the filters', revokedProxy([]), Error],
  ['a revoked proxy as an element', [revokedProxy({})], TypeError],
  ['a name getter that throws', [{
    get name() { throw new Thrown('name'); },
    extensions: 'txt',
  }], Thrown],
  ['an extensions getter that throws', [{
    name: 'Text',
    get extensions() { throw new Thrown('extensions'); },
  }], Thrown],
  ['an element whose get trap throws', [new Proxy({}, {
    get() { throw new Thrown('trap'); },
  })], Thrown],
  ['an element getter that throws', Object.defineProperty([], 0, {
    get() { throw new Thrown('element'); },
    enumerable: true,
  }), Thrown],
  ['frozen filters of frozen objects', Object.freeze([
    Object.freeze({ name: 'Frozen', extensions: 'a,b' }),
  ]), ['Frozen=*.a;*.b', 'All files=*.*']],
  ['a proxy element that answers', [new Proxy({}, {
    get(target, key) { return key === 'name' ? 'Proxied' : 'md'; },
  })], ['Proxied=*.md', 'All files=*.*']],
  ['a 1 MB extension list', [{ name: 'Big', extensions: MEGABYTE }],
    [`Big=*.${MEGABYTE}`, 'All files=*.*']],
];

test('unusual filters', async () => {
  for (const fn of FILE_FUNCTIONS) {
    for (const [label, filters, expected] of FILTER_CASES) {
      const what = `${fn.name}, ${label}`;
      const calls = startCase();
      if (typeof expected === 'function') {
        const { value: error } = thrownBy(() => call(fn, [filters]));
        assert.ok(error instanceof expected, `${what}: ${error}`);
        if (expected === Error) assert.ok(!(error instanceof TypeError), what);
        assertNothingStarted(what);
      } else {
        assert.equal(await fulfilment(calls, call(fn, [filters])), null, what);
        const types = sim.shown()[0].fileTypes.map(
          (type) => `${type.name}=${type.pattern}`);
        assert.deepEqual(types, expected, what);
      }
      endCase(calls);
    }
  }
});

test('100,000 filters reach the dialog in order', async () => {
  const filters = Array.from({ length: 100000 },
    (_, i) => ({ name: `Type ${i}`, extensions: `e${i},f${i}` }));
  for (const fn of FILE_FUNCTIONS) {
    const calls = startCase();
    assert.equal(await fulfilment(calls, call(fn, [filters])), null, fn.name);
    const types = sim.shown()[0].fileTypes;
    assert.equal(types.length, 100001);
    assert.deepEqual(types[99999], { name: 'Type 99999',
      pattern: '*.e99999;*.f99999' });
    assert.equal(types[100000].name, 'All files');
    assert.equal(sim.shown()[0].defaultExtension, 'e0');
    endCase(calls);
  }
});
