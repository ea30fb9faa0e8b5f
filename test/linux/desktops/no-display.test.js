'use strict';
// Desktops with no display at all, each in a host process of its own: every
// call rejects with the one message that names each provider and why it
// could not show a dialog, and no dialog program is started.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startDesktop } = require('./desktop');
const { FUNCTIONS } = require('../helpers');

const ROWS = [
  // [the desktop, its bus's services, why the portal could not]
  ['a bus with no portal', 'none', 'no desktop portal on the session bus'],
  // Its GTK backend cannot open a display: the portal has no FileChooser.
  ['the real portal', 'portal', 'the desktop portal has no file chooser'],
];

for (const [what, services, reason] of ROWS) {
  test(`no display, ${what}: the one message naming each provider`,
    async () => {
      const desktop = await startDesktop('no-display', { services,
        display: false });
      try {
        const message = `No file dialog could be shown: portal: ${reason}; ` +
          'gtk: no display; zenity: no display; kdialog: no display.';
        for (const fn of FUNCTIONS) {
          const args = fn.startsWith('pickDirector') ? [] : [[]];
          assert.deepEqual(await desktop.host.call(fn, args),
            { error: message }, fn);
        }
        assert.deepEqual(desktop.standIn.records(), [],
          'neither tool was started');
        assert.deepEqual(await desktop.host.finish(),
          { code: 0, signal: null });
      } finally {
        await desktop.end();
      }
    });
}
