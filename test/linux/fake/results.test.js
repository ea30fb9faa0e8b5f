'use strict';
// How the portal's answers settle the promises: chosen paths, cancels, and
// every failure with its own message. Each case ends with the call's bus
// connection gone, as the stand-in portal sees it: nothing is left open.
// (Answers that make the portal unable, for the chain to go on to the next
// provider, and a Response 2 that comes at once, are in failures.test.js.)

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { tessaly, useFakePortal } = require('../helpers');
const { guarded } = require('../../../scripts/guard');

const UNREADABLE = "Could not read the desktop portal's response.";
const NOT_LOCAL = 'The desktop portal returned a location that is not a ' +
  'local file.';
const NOT_UTF8 = 'The desktop portal returned a file name that is not UTF-8.';

const fake = useFakePortal('results');

// Settles a call through the stand-in: `answer(call)` answers the call the
// portal received; resolves with { value } or { error } and checks that the
// call's connection left the bus.
async function settle(start, answer) {
  // Handled from the start: a call that the portal refuses may settle before
  // the stand-in has reported it.
  const promise = start();
  const settled = promise.then((value) => ({ value }), (error) => ({ error }));
  const call = await fake.portal.callOf(promise);
  await answer(call);
  const outcome = await guarded('the call to settle', settled);
  const gone = await fake.portal.next('client-gone');
  assert.equal(gone.name, call.sender, 'the call closed its own connection');
  return outcome;
}

const respondWith = (code, ...uris) => (call) =>
  fake.portal.respond(call.handle, code, ...uris);

test('chosen URIs become paths, percent escapes decoded, in their order',
  async () => {
    const cases = [
      [() => tessaly.pickFile([]), ['file:///tmp/my%20caf%C3%A9.png'],
        '/tmp/my café.png'],
      [() => tessaly.pickSaveFile([]), ['file://localhost/srv/100%25.txt'],
        '/srv/100%.txt'],
      [() => tessaly.pickDirectory(), ['file:///home/ana/Fotos%20%C3%A9t%C3%A9'],
        '/home/ana/Fotos été'],
      [() => tessaly.pickFiles([]), ['file:///b', 'file:///a', 'file:///c%23'],
        ['/b', '/a', '/c#']],
      [() => tessaly.pickDirectories(), ['file:///x/y'], ['/x/y']],
      // A choice of nothing is an empty list; cancel alone is null.
      [() => tessaly.pickFiles([]), [], []],
      [() => tessaly.pickDirectories(), [], []],
    ];
    for (const [start, uris, expected] of cases) {
      const { value, error } = await settle(start, respondWith(0, ...uris));
      assert.equal(error, undefined);
      assert.deepEqual(value, expected);
    }
  });

test('the portal\'s cancel is null; an unknown code fails', async () => {
  for (const start of [() => tessaly.pickFile([]),
    () => tessaly.pickFiles([]), () => tessaly.pickSaveFile([])]) {
    const { value, error } = await settle(start, respondWith(1,
      'file:///ignored'));
    assert.equal(error, undefined);
    assert.equal(value, null);
  }
  const { error } = await settle(() => tessaly.pickFile([]),
    respondWith(3, 'file:///tmp/a'));
  assert.equal(error.message, UNREADABLE);
});

test('a location that is no local file fails with its own message',
  async () => {
    for (const uris of [['https://example.org/a.png'],
      ['file://server/share/a.png'], ['file:///ok', 'smb://host/b'],
      ['file:///tmp/a.png?version=2']]) {
      const start = uris.length > 1 ? () => tessaly.pickFiles([]) :
        () => tessaly.pickFile([]);
      const { error } = await settle(start, respondWith(0, ...uris));
      assert.equal(error.message, NOT_LOCAL, uris.join(' '));
    }
  });

test('a file name that is not UTF-8 fails with its own message', async () => {
  const cases = [
    [() => tessaly.pickFile([]), ['file:///tmp/%FF']],
    // "café" in Latin-1.
    [() => tessaly.pickSaveFile([]), ['file:///tmp/caf%E9.txt']],
    [() => tessaly.pickDirectory(), ['file:///tmp/cut%C3']],
    [() => tessaly.pickFiles([]), ['file:///tmp/fine', 'file:///tmp/%C0%AF']],
  ];
  for (const [start, uris] of cases) {
    const { error } = await settle(start, respondWith(0, ...uris));
    assert.equal(error?.message, NOT_UTF8, uris.join(' '));
  }
});

test('a response that cannot be read fails with its own message', async () => {
  const cases = [
    ['raw', 'no-uris'], ['raw', 'uris-not-strings'], ['raw', 'uris-not-array'],
    ['raw', 'code-only'], ['raw', 'code-string'],
    // A single choice must hold exactly one path.
    ['uris'], ['uris', 'file:///a', 'file:///b'],
    ['uris', 'file:///broken%2'], ['uris', 'file:///nul%00'],
  ];
  for (const [kind, ...rest] of cases) {
    const { error } = await settle(() => tessaly.pickFile([]), (call) => {
      if (kind === 'raw') fake.portal.respondRaw(call.handle, rest[0]);
      else fake.portal.respond(call.handle, 0, ...rest);
    });
    assert.equal(error?.message, UNREADABLE, `${kind} ${rest.join(' ')}`);
  }
});

test('the portal\'s refusals fail with the message of their kind',
  async () => {
    const cases = [
      ['org.freedesktop.DBus.Error.AccessDenied', 'The desktop portal ' +
        'refused the request.'],
      ['org.freedesktop.DBus.Error.InvalidArgs', 'The desktop portal ' +
        'refused the request.'],
      ['org.example.Portal.Error.Whatever', 'The desktop portal refused the ' +
        'request.'],
    ];
    for (const [name, message] of cases) {
      fake.portal.plan('error', name, 'no');
      const { error } = await settle(() => tessaly.pickDirectory(), () => {});
      assert.equal(error.message, message, name);
    }
    fake.portal.plan('bad-reply');
    const { error } = await settle(() => tessaly.pickFile([]), () => {});
    assert.equal(error.message, UNREADABLE);
  });

test('a portal that names a request path of its own is followed there',
  async () => {
    fake.portal.plan('other-handle');
    const { value } = await settle(() => tessaly.pickFile([]), (call) => {
      assert.match(call.handle, /\/other\/h\d+$/);
      fake.portal.respond(call.handle, 0, 'file:///followed');
    });
    assert.equal(value, '/followed');

    // Its answer may even come before the reply that names its path.
    fake.portal.plan('other-answer-first', '0', 'file:///early');
    const early = await guarded('the early answer',
      settle(() => tessaly.pickFile([]), () => {}));
    assert.equal(early.value, '/early');
  });

test('an answer on another request\'s path is not taken for this one',
  async () => {
    const promise = tessaly.pickFile([]);
    const call = await fake.portal.callOf(promise);
    fake.portal.respond(`${call.handle}x`, 0, 'file:///wrong');
    fake.portal.respond(call.handle, 0, 'file:///right');
    assert.equal(await guarded('the call to settle', promise), '/right');
    await fake.portal.next('client-gone');
  });

// Any peer on the bus can send a Response on a request's path, to the
// caller's connection or to everyone, before the portal replied or after:
// only the portal that took the request is heard. Before the reply, the
// stand-in forges them itself: the caller waits a bound for the reply.
test('answers from other peers than the portal that replied are not taken',
  async () => {
    fake.portal.plan('before-reply',
      'forge-to', '{sender}', '{handle}', '0', 'file:///forged/to-the-caller',
      ';', 'forge-broadcast', '{handle}', '0', 'file:///forged/to-everyone');
    const early = await settle(() => tessaly.pickFile([]), async (call) => {
      await fake.portal.next('forged');
      await fake.portal.next('forged');
      fake.portal.respond(call.handle, 0, 'file:///real');
    });
    assert.deepEqual(early, { value: '/real' }, 'forged before the reply');

    const late = await settle(() => tessaly.pickFile([]), async (call) => {
      await fake.portal.forge(call.sender, call.handle, 0,
        'file:///forged/to-the-caller');
      await fake.portal.forge(null, call.handle, 0,
        'file:///forged/to-everyone');
      fake.portal.respond(call.handle, 0, 'file:///real');
    });
    assert.deepEqual(late, { value: '/real' }, 'forged after the reply');
  });

test('dialogs open at once each settle with their own answer', async () => {
  // Each call and how to tell its request among those the portal got.
  const calls = [
    [() => tessaly.pickFile([]), (c) => c.method === 'OpenFile' &&
      !c.options.multiple && !c.options.directory],
    [() => tessaly.pickFiles([]), (c) => c.method === 'OpenFile' &&
      c.options.multiple === true],
    [() => tessaly.pickDirectory(), (c) => c.options.directory === true],
    [() => tessaly.pickSaveFile([]), (c) => c.method === 'SaveFile'],
  ];
  const promises = calls.map(([start]) => start());
  const asked = [];
  for (let i = 0; i < calls.length; i++) {
    asked.push(await fake.portal.next('call'));
  }
  assert.equal(new Set(asked.map((call) => call.sender)).size, calls.length,
    'one connection per dialog');
  // Answered in the reverse order of their arrival, each with its own path.
  for (const call of [...asked].reverse()) {
    fake.portal.respond(call.handle, 0, `file://${call.handle}`);
  }
  const results = await guarded('every call to settle',
    Promise.all(promises));
  calls.forEach(([, isIts], i) => {
    const own = asked.filter(isIts);
    assert.equal(own.length, 1, `call ${i} asked once`);
    const path = Array.isArray(results[i]) ? results[i][0] : results[i];
    assert.equal(path, own[0].handle, `call ${i}`);
  });
  for (let i = 0; i < calls.length; i++) await fake.portal.next('client-gone');
});
