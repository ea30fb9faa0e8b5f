'use strict';
// What a run of a block or an example must show (the settings of its
// directive, see code-blocks.test.js), and runs against the stand-in
// portal with its calls answered as the directive says.

const assert = require('node:assert/strict');
const { startSession } = require('../../scripts/portal/portal-session');
const { FakePortal } = require('../../scripts/portal/fake-portal');

// `dialogs`: how many the run showed (the stand-in's count of dialogs shown,
// or the portal calls).
function expectRun(settings, run, { dialogs }) {
  const said = `stdout:\n${run.stdout}\nstderr:\n${run.stderr}`;
  assert.equal(run.signal, null, `killed by ${run.signal}\n${said}`);
  assert.equal(run.code, settings.exitCode ?? 0, `the exit code\n${said}`);
  if (settings.stderr === undefined) {
    assert.equal(run.stderr, '', 'something was written to stderr');
  } else {
    assert.ok(run.stderr.includes(settings.stderr),
      `stderr lacks ${JSON.stringify(settings.stderr)}\n${said}`);
  }
  for (const text of [settings.prints ?? []].flat()) {
    assert.ok(run.stdout.includes(text),
      `stdout lacks ${JSON.stringify(text)}\n${said}`);
  }
  const answers = (settings.answers ?? []).length;
  if (settings.dialogs === undefined) {
    assert.ok(dialogs >= answers,
      `${dialogs} dialogs shown for ${answers} answers\n${said}`);
  } else {
    assert.equal(dialogs, settings.dialogs, `the dialogs shown\n${said}`);
  }
}

// Starts a private session with the stand-in portal, then `start(env,
// onStart)`, which runs the script with `env` (the session's, with the
// portal as the only provider) and calls onStart(child, closed): from then
// on, each call the portal receives is answered with the next of `answers`
// ({ code, uris } or { code, results }), or with a cancel when none is
// left, until the script ends. Resolves with { run, dialogs }: what start
// gave and the number of portal calls.
async function withFakePortal(name, answers, start) {
  const session = await startSession({ name });
  let portal;
  try {
    portal = await FakePortal.start(session);
    let dialogs = 0;
    const env = { ...session.env, TESSALY_LINUX_DIALOG: 'portal' };
    const run = await start(env, async (child, closed) => {
      const ended = new AbortController();
      closed.then(() => ended.abort(new Error('the script ended')));
      for (;;) {
        let call;
        try {
          call = await portal.next('call', { signal: ended.signal });
        } catch (error) {
          if (ended.signal.aborted) return;
          throw error;
        }
        const answer = answers[dialogs] ?? { code: 1 };
        dialogs += 1;
        if (answer.results) {
          portal.respondWith(call.handle, answer.code, answer.results);
        } else {
          portal.respond(call.handle, answer.code, ...(answer.uris ?? []));
        }
      }
    });
    return { run, dialogs };
  } finally {
    if (portal) await portal.end();
    await session.end();
  }
}

module.exports = { expectRun, withFakePortal };
