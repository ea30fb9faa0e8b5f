'use strict';
// A GTK chooser that is not ours in its place, on a desktop with a display
// and a bus with no portal, each in a host process of its own (with a copy
// of the module that has that program beside it): a program that crashes
// before it is ready leaves the call to the next provider, zenity; one that
// is ready and then answers garbage fails the call, and zenity is not
// asked. The chooser's own faults, one by one, are in test/linux/gtk
// (fake-program.test.js); here, what the chain makes of them.

const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startDesktop } = require('./desktop');
const { MODULE_PATH, ROOT } = require('../helpers');

const WORK = path.join(ROOT, 'build', 'desktop-choosers');

before(() => {
  fs.rmSync(WORK, { recursive: true, force: true });
});

// A copy of the module with `script` in the chooser's place.
function moduleWith(name, script) {
  const dir = path.join(WORK, name);
  fs.mkdirSync(dir, { recursive: true });
  const copy = path.join(dir, 'tessaly.node');
  fs.copyFileSync(MODULE_PATH, copy);
  fs.writeFileSync(path.join(dir, 'tessaly-gtk-chooser'),
    `#!/bin/sh\n${script}\n`, { mode: 0o755 });
  return copy;
}

const ROWS = [
  // [what, the program, zenity's runs, the outcome]
  ['crashes before it is ready: zenity shows', 'kill -SEGV $$', 1,
    (file) => ({ value: file })],
  ['is ready, then answers garbage: the call fails', 'printf ' +
    '\'ready\\0chosen\\0one\\0/tmp/a\\0\'', 0,
  // Its failure, and why the portal before it could not show a dialog.
  () => ({ error: 'Could not read the GTK chooser\'s answer. The providers ' +
    'before it could not show a dialog: portal: no desktop portal on the ' +
    'session bus.' })],
];

for (const [what, script, zenityRuns, outcome] of ROWS) {
  test(`a chooser that ${what}`, async () => {
    const desktop = await startDesktop('chooser-fault',
      { module: moduleWith(what.split(' ')[0], script) });
    try {
      const file = path.join(desktop.session.dir, 'chosen.txt');
      desktop.standIn.plan('answer', 0, `${file}\n`);
      assert.deepEqual(await desktop.host.call('pickFile', [[]]),
        outcome(file));
      const runs = desktop.standIn.records();
      assert.equal(runs.length, zenityRuns, 'zenity runs');
      for (const { argv } of runs) assert.equal(argv[0], '--file-selection');
      assert.deepEqual(await desktop.host.finish(), { code: 0, signal: null });
    } finally {
      await desktop.end();
    }
  });
}
