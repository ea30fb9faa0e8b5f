'use strict';
// Waiting for the stand-in's state by its events, not by the clock: read its
// change count, check, and wait for the count to move on before checking
// again. The main thread sleeps in between, so the pool threads that make
// the changes get the CPU (under valgrind only one thread runs at a time).
//
// Used by the binding tests and by their fixtures, which run in processes of
// their own and must not load node:test.

const { GUARD_MS, guard, guarded } = require('../../scripts/guard');

// The threads of the runtime's pool, each of which runs one dialog at a time.
const POOL_SIZE = Number(process.env.UV_THREADPOOL_SIZE) || 4;

// Resolves once `predicate` holds; `what` names it when the guard runs out.
// The count is read before the check: a change between the two makes
// changedSince fulfil at once, so none is missed.
async function untilSim(sim, what, predicate, timeoutMs = GUARD_MS) {
  const { expired, clear } = guard(what, timeoutMs);
  try {
    for (;;) {
      const count = sim.changeCount();
      if (predicate()) return;
      await Promise.race([sim.changedSince(count), expired]);
    }
  } finally {
    clear();
  }
}

module.exports = { GUARD_MS, POOL_SIZE, guarded, untilSim };
