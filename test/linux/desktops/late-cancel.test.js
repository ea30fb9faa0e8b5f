'use strict';
// A Response 2 from the portal is a cancel (Escape, say) when it comes as
// late as a person's, and the portal's backend failing when it comes within
// 250 ms of the portal's reply (see portal-unable.test.js). Here the
// stand-in portal answers 2 long after its reply, on a desktop with no
// display: were the answer taken for a failure, the chain would go on and
// reject at once with its message.
//
// The wall clock is the behaviour under test here: the answer waits twenty
// times the bound after the stand-in has replied (it reports the call just
// before it replies).

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startDesktop } = require('./desktop');

const LATE_MS = 20 * 250;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a Response 2 long after the portal replied stays a cancel', async () => {
  const desktop = await startDesktop('late-cancel', { fakePortal: true,
    display: false });
  try {
    for (const [fn, args] of [['pickFiles', [[]]], ['pickSaveFile', [[]]]]) {
      const settled = desktop.host.call(fn, args);
      const asked = await desktop.portal.next('call');
      await sleep(LATE_MS);
      desktop.portal.respond(asked.handle, 2);
      assert.deepEqual(await settled, { value: null }, fn);
    }
    assert.deepEqual(await desktop.host.finish(), { code: 0, signal: null });
  } finally {
    await desktop.end();
  }
});
