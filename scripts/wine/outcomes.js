'use strict';
// Follows the JSON-lines outcomes file that scenario-runner.js appends to
// inside node.exe, so that the driver can wait for each event in turn.

const fs = require('node:fs');
const { HANG_GUARD_MS } = require('./wine-session');

// How often the file is read again: the latency of seeing a line, not a
// guess at when it comes.
const POLL_MS = 50;

// `processDone` is the promise of the node.exe run: once it has settled and
// the file holds no matching event, waiting stops with the run's output.
function followOutcomes(file, processDone) {
  const seen = [];
  let consumed = 0;  // bytes of the file already parsed
  let exited = null;
  processDone.then((result) => { exited = result; },
    (error) => { exited = { error }; });

  function readNew() {
    let text;
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch {
      return;  // not written yet
    }
    const end = text.lastIndexOf('\n') + 1;  // whole lines only
    for (const line of text.slice(consumed, end).split('\n')) {
      if (line) seen.push(JSON.parse(line));
    }
    consumed = end;
  }

  // The first event (of all seen so far) that matches, once it is there.
  // An abort of `signal` stops the wait with the signal's reason;
  // `timeoutMs` only guards against a run that hangs without ending, and
  // `what` names the event when it runs out.
  async function next(predicate,
    { signal, timeoutMs = HANG_GUARD_MS, what = 'awaited event' } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      signal?.throwIfAborted();
      readNew();
      const found = seen.find(predicate);
      if (found) return found;
      const failure = seen.find((e) =>
        ['load-failed', 'crashed', 'watchdog', 'aborted'].includes(e.event));
      if (failure) throw new Error(`node.exe: ${JSON.stringify(failure)}`);
      if (exited) {
        readNew();
        const late = seen.find(predicate);
        if (late) return late;
        throw new Error(`node.exe ended (${JSON.stringify(exited.code ??
          exited.error?.message)}) before the awaited event; stderr:\n` +
          `${exited.stderr ?? ''}`);
      }
      if (Date.now() > deadline) {
        throw new Error(`no ${what} within ${timeoutMs} ms; seen: ` +
          JSON.stringify(seen.slice(-3)));
      }
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
  }

  // The last event written so far that matches, if any.
  function latest(predicate) {
    readNew();
    return seen.findLast(predicate);
  }

  return { next, latest, seen };
}

module.exports = { followOutcomes };
