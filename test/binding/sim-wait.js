'use strict';
// Waiting for the stand-in's state by its events, not by the clock: read its
// change count, check, and wait for the count to move on before checking
// again. The main thread sleeps in between, so the pool threads that make
// the changes get the CPU (under valgrind only one thread runs at a time).
//
// Used by the binding tests and by their fixtures, which run in processes of
// their own and must not load node:test.

// Only against a hang: a wait that should succeed never comes near it. The
// slowest wait of the suite, 64 calls all reaching their dialogs, took 1.5 s
// under memcheck on two cores with two busy loops beside it; this is some
// eighty times that, and short enough that a suite with a hung wait in each
// of its tests still ends within the hour.
const GUARD_MS = 2 * 60 * 1000;

// A promise rejected with a message naming `what` once `timeoutMs` have gone
// by; its timer keeps the process alive meanwhile, so that a wait for
// something that never happens fails instead of letting the event loop run
// dry. `clear` stops it.
function guard(what, timeoutMs) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(
      `timed out after ${timeoutMs / 1000} s waiting for ${what}`)),
    timeoutMs);
  });
  return { expired, clear: () => clearTimeout(timer) };
}

// The value of `promise`, unless the guard runs out first.
async function guarded(what, promise, timeoutMs = GUARD_MS) {
  const { expired, clear } = guard(what, timeoutMs);
  try {
    return await Promise.race([promise, expired]);
  } finally {
    clear();
  }
}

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

module.exports = { GUARD_MS, guarded, untilSim };
