'use strict';
// The scripts in examples/ run as written (`require('..')` reaching the
// package's own index.js), on the stand-in of the Windows platform: each
// shows its dialog, prints the user's choice, and prints "cancelled" for a
// cancel. A script added to examples/ without a row here still runs, with
// every dialog cancelled, and must end cleanly with nothing on stderr.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, makeProject, runScript } = require('./project');
const { expectRun } = require('./checks');

const SIM_MODULE = path.resolve(ROOT,
  process.env.TESSALY_SIM_MODULE || 'build/sim/tessaly.node');

const choose = (...paths) => ({ kind: 'choose', paths });

// What each script shows and prints for a choice.
const EXAMPLES = {
  'pick-file.js': { title: 'Open a picture or a note',
    answer: choose('C:\\notes\\cat.png'),
    prints: 'pickFile -> C:\\notes\\cat.png' },
  'pick-files.js': { title: 'Choose the notes to merge',
    answer: choose('C:\\notes\\a.md', 'C:\\notes\\b.txt'),
    prints: "pickFiles -> [ 'C:\\\\notes\\\\a.md', 'C:\\\\notes\\\\b.txt' ]" },
  'pick-directory.js': { title: 'Where should the export go?',
    answer: choose('C:\\export'), prints: 'pickDirectory -> C:\\export' },
  'pick-directories.js': { title: 'Folders to watch',
    answer: choose('C:\\a', 'C:\\b'),
    prints: "pickDirectories -> [ 'C:\\\\a', 'C:\\\\b' ]" },
  'save-file.js': { title: 'Save the report as',
    answer: choose('C:\\out\\report.csv'),
    prints: 'pickSaveFile -> C:\\out\\report.csv' },
};

const scripts = fs.readdirSync(path.join(ROOT, 'examples'))
  .filter((name) => name.endsWith('.js')).sort();

let project;
before(() => { project = makeProject(SIM_MODULE); });
after(() => project.remove());

test('every example of the table is in examples/', () => {
  for (const name of Object.keys(EXAMPLES)) {
    assert.ok(scripts.includes(name), `examples/${name} is missing`);
  }
});

for (const name of scripts) {
  const example = EXAMPLES[name];
  const file = () => path.join(project.packageDir, 'examples', name);
  if (example) {
    test(`examples/${name}: the user's choice is printed`, async () => {
      const run = await runScript(project, file(),
        { answers: [example.answer], args: ['C:\\Users\\Public'] });
      expectRun({ prints: example.prints, dialogs: 1 }, run,
        { dialogs: run.report.shown });
      assert.deepEqual(run.report.titles, [example.title]);
    });
  }
  test(`examples/${name}: a cancel is printed as cancelled`, async () => {
    const run = await runScript(project, file(),
      { answers: [{ kind: 'cancel' }] });
    expectRun(example ? { prints: 'cancelled', dialogs: 1 } : {}, run,
      { dialogs: run.report.shown });
    assert.equal(run.report.showing, 0, 'a dialog was left open');
  });
}
