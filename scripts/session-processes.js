'use strict';
// What the private sessions of the tests (Wine's and the desktop portal's)
// share about the processes they start: telling whether one still runs,
// waiting for children to be reaped, and ending the session when this
// process ends, however it ends.

const fs = require('node:fs');

// Zombies count as dead: a killed child stays in the table until reaped.
function isAlive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

function sleepSync(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

// A promise for the 'exit' of every child that has not exited yet.
function exitOf(children) {
  return Promise.all(children.map((child) =>
    child.exitCode !== null || child.signalCode !== null ? null :
      new Promise((resolve) => child.once('exit', resolve))));
}

// Calls endSync() at this process's exit and at SIGINT or SIGTERM, after
// which the process dies of the signal as it would without a handler.
// Returns the function that takes the hooks off again.
function endWithProcess(endSync) {
  const onSignal = (signal) => {
    endSync();
    process.kill(process.pid, signal);
  };
  process.once('SIGINT', onSignal);
  process.once('SIGTERM', onSignal);
  process.once('exit', endSync);
  return () => {
    process.removeListener('SIGINT', onSignal);
    process.removeListener('SIGTERM', onSignal);
    process.removeListener('exit', endSync);
  };
}

module.exports = { isAlive, sleepSync, exitOf, endWithProcess };
