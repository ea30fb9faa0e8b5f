'use strict';
// The window log the dialog tests follow X with (scripts/wine/window-events.js):
// a window that shows only for a moment, gone before the log has read its
// title, is still in the log under that title, so that a check that a
// window never showed cannot pass for one that was missed.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSession } = require('../../../scripts/portal/portal-session');
const { followWindows } = require('../../../scripts/wine/window-events');
const { connectX } = require('../../../scripts/wine/x11');
const { guarded } = require('../../../scripts/guard');

let session;
let windows;
let other;  // another client of the display, which shows the windows

before(async () => {
  session = await startSession({ display: true, name: 'window-log' });
  windows = await followWindows(session);
  other = await connectX(session.display);
});

after(async () => {
  other?.close();
  windows?.close();
  if (session) await session.end();
});

test('a window shown for a moment is logged with its title', async () => {
  for (let i = 0; i < 3; i++) {
    const name = `moment ${i} ${process.pid}`;
    // Created, named, mapped and unmapped in one go: the events reach the
    // log before the reply to its read of the title.
    const id = other.createWindow(name);
    other.unmapWindow(id);
    const showing = await windows.waitForEverShown(name);
    assert.equal(showing.id, id, name);
    await windows.waitForGone(showing);
    other.destroyWindow(id);
  }
});
