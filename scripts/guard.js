'use strict';
// Guards for waits that follow events (a process exits, a window shows, a
// line or a change appears): they fail a wait for something that never
// comes, and are far longer than any wait that should succeed takes, on a
// loaded machine with two cores under valgrind too. One guard is for one
// step; a wait of many steps gets a multiple of it.
//
// Shared by the tests of every level, their fixtures (which run in processes
// of their own and must not load node:test), the sessions and the
// benchmarks.

// The slowest wait seen, 64 calls all reaching their dialogs under memcheck
// on two cores with two busy loops beside them, took 1.5 s; this is some
// eighty times that, and short enough that a suite with a hung wait in each
// of its tests still ends within the hour.
const GUARD_MS = 2 * 60 * 1000;

// A promise rejected with a message naming `what` once `timeoutMs` have gone
// by; its timer keeps the process alive meanwhile, so that a wait for
// something that never happens fails instead of letting the event loop run
// dry. `clear` stops it.
function guard(what, timeoutMs = GUARD_MS) {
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

// A signal that aborts once `promise` settles, with a reason that tells how:
// a wait for what the call should bring first (its window, its program's
// start) then fails at once with the call's own outcome instead of running
// out its guard. The call's rejection is taken from the start, so it is
// never an unhandled one; the test still checks it where it awaits it.
function settledSignal(promise, what = 'the call') {
  const settled = new AbortController();
  promise.then((value) => settled.abort(new Error(
    `${what} settled first, with ${JSON.stringify(value)}`)),
  (error) => settled.abort(new Error(
    `${what} failed first: ${error?.message ?? error}`)));
  return settled.signal;
}

module.exports = { GUARD_MS, guard, guarded, settledSignal };
