'use strict';
// A Response 2 from the portal is a cancel (Escape, say), however soon
// after the portal's reply it comes: here the stand-in portal answers 2 at
// once, before its reply and after it, on a desktop with no display: were
// the answer taken for a failure, the chain would go on and reject at once
// with its message.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startDesktop } = require('./desktop');

test('a Response 2 at once after the portal replied stays a cancel',
  async () => {
    const desktop = await startDesktop('quick-cancel', { fakePortal: true,
      display: false });
    try {
      const rows = [['pickFiles', [[]], ['answer', '2']],
        ['pickSaveFile', [[]], ['other-answer-first', '2']],
        ['pickDirectory', [], ['answer', '2']]];
      for (const [fn, args, plan] of rows) {
        desktop.portal.plan(...plan);
        const settled = desktop.host.call(fn, args);
        await desktop.portal.next('call');
        assert.deepEqual(await settled, { value: null }, fn);
      }
      assert.deepEqual(await desktop.host.finish(), { code: 0, signal: null });
    } finally {
      await desktop.end();
    }
  });
