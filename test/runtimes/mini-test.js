'use strict';
// A small runner for the test files of the binding, for a runtime that has
// no node:test (Node.js before 16.17): the part of node:test those files use
// (test, with t.after; before and after hooks of the file), run in the
// order they were declared, one at a time, as node:test runs a file's
// top-level tests.
//
//   RUNTIME mini-test.js FILE
//
// Prints a TAP line per test, and ends with 1 when any test or hook failed.

const Module = require('node:module');
const path = require('node:path');

const tests = [];
const beforeHooks = [];
const afterHooks = [];

function test(name, options, fn) {
  if (typeof options === 'function') fn = options;
  tests.push({ name, fn, skip: options && options.skip });
}
const runner = Object.assign(test, {
  test,
  it: test,
  before: (fn) => beforeHooks.push(fn),
  after: (fn) => afterHooks.push(fn),
});

// Every require of node:test (or test) from here on gets the runner.
const load = Module._load;
Module._load = function loadWithRunner(request, ...rest) {
  if (request === 'node:test' || request === 'test') return runner;
  return load.call(this, request, ...rest);
};

function describe(error) {
  const text = error && error.stack ? error.stack : String(error);
  return text.split('\n').map((line) => `#   ${line}`).join('\n');
}

async function runAll() {
  let failed = 0;
  let count = 0;
  const report = (ok, name, error) => {
    count += 1;
    console.log(`${ok ? 'ok' : 'not ok'} ${count} - ${name}`);
    if (!ok) {
      failed += 1;
      console.log(describe(error));
    }
  };
  try {
    for (const hook of beforeHooks) await hook();
    for (const { name, fn, skip } of tests) {
      if (skip) {
        console.log(`ok ${++count} - ${name} # SKIP`);
        continue;
      }
      const cleanups = [];
      const context = { name, after: (cleanup) => cleanups.push(cleanup) };
      try {
        await fn(context);
        report(true, name);
      } catch (error) {
        report(false, name, error);
      }
      for (const cleanup of cleanups.reverse()) {
        try {
          await cleanup();
        } catch (error) {
          report(false, `${name}: its after hook`, error);
        }
      }
    }
  } catch (error) {
    report(false, 'a before hook', error);
  }
  for (const hook of afterHooks.reverse()) {
    try {
      await hook();
    } catch (error) {
      report(false, 'an after hook', error);
    }
  }
  console.log(`1..${count}\n# pass ${count - failed}\n# fail ${failed}`);
  process.exitCode = failed === 0 ? 0 : 1;
}

require(path.resolve(process.argv[2]));
runAll();
