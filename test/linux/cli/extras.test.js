'use strict';
// The further settings on zenity and kdialog, on the recording stand-in of
// each first on PATH: filterIndex puts that filter first (both tools select
// their first by themselves); neither tells which filter was current, so
// the result's filterIndex is null; choices are not shown, and come back
// at their initial values; every other setting leaves the arguments as
// without it.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { callWithOptions } = require('../helpers');
const { guarded } = require('../../../scripts/guard');
const { StandIn, withEnv } = require('./cli-helpers');

let standIn;
let file;

before(() => {
  standIn = new StandIn(['zenity', 'kdialog']);
  file = path.join(standIn.dir, 'chosen é.txt');
  fs.writeFileSync(file, '');
});

after(() => {
  if (standIn) standIn.end();
});

const FILTERS = [{ name: 'A', extensions: 'a' }, { name: 'B', extensions: 'b' },
  { name: 'C', extensions: 'c' }];
const CHOICES = [{ id: 'header', label: 'Header', value: true },
  { id: 'bom', label: 'BOM' },
  { id: 'encoding', label: 'Encoding', value: 'latin1', values: [
    { id: 'utf8', label: 'UTF-8' }, { id: 'latin1', label: 'Latin-1' }] }];
const INITIAL = { header: true, bom: false, encoding: 'latin1' };

// Each tool's filters in its arguments, by name, in order.
const FILTER_NAMES = {
  zenity: (argv) => argv.filter((a) => a.startsWith('--file-filter='))
    .map((a) => a.slice('--file-filter='.length).split(' | ')[0]),
  kdialog: (argv) => argv[argv.length - 1].split('|')
    .map((f) => f.slice(0, f.indexOf(' ('))),
};

// Makes the call with the tool alone, the stand-in choosing `file` (one
// path reads the same in both tools' answers);
// resolves with the tool's arguments (a --version run taken apart) and the
// call's value.
function run(tool, fn, options, leading) {
  standIn.skipAll();
  standIn.plan('answer', 0, `${file}\n`);
  return withEnv({ ...standIn.env(), DISPLAY: ':4242',
    WAYLAND_DISPLAY: undefined, TESSALY_LINUX_DIALOG: tool }, async () => {
    const value = await guarded(fn, callWithOptions(fn, options, leading));
    let record = await standIn.next();
    while (record.argv[0] === '--version') record = await standIn.next();
    return { argv: record.argv, value };
  });
}

test('filterIndex puts that filter first; the result tells no filter and ' +
  'the choices\' initial values', async () => {
  // [filterIndex, the filters' order]
  const orders = [[undefined, ['A', 'B', 'C', 'All files']],
    [0, ['A', 'B', 'C', 'All files']], [1, ['B', 'A', 'C', 'All files']],
    [2, ['C', 'A', 'B', 'All files']]];
  for (const tool of ['zenity', 'kdialog']) {
    for (const fn of ['pickFile', 'pickSaveFile']) {
      const leading = fn === 'pickSaveFile' ? [FILTERS, standIn.dir, 'r.txt'] :
        [FILTERS];
      for (const [filterIndex, order] of orders) {
        const what = `${tool} ${fn} ${filterIndex}`;
        const { argv, value } = await run(tool, fn,
          { filterIndex, choices: CHOICES }, leading);
        assert.deepEqual(FILTER_NAMES[tool](argv), order, what);
        assert.deepEqual(value, { path: file, filterIndex: null,
          choices: INITIAL }, what);
      }
    }
    const { value } = await run(tool, 'pickFiles', { filterIndex: 2,
      details: true }, [FILTERS]);
    assert.deepEqual(value, { paths: [file], filterIndex: null }, tool);
  }
});

test('the settings the tools have no option for leave their arguments as ' +
  'without them', async () => {
  const calls = [['pickFile', [FILTERS, standIn.dir, 'T']],
    ['pickFiles', [FILTERS]], ['pickDirectory', [standIn.dir]],
    ['pickSaveFile', [FILTERS, standIn.dir, 'r.txt', 'Save']]];
  const alike = [{ showHidden: true }, { overwritePrompt: false },
    { addToRecent: false }, { rememberAs: 'export' }, { choices: CHOICES },
    { filterIndex: 0, details: true }];
  for (const tool of ['zenity', 'kdialog']) {
    for (const [fn, leading] of calls) {
      const plain = await run(tool, fn, undefined, leading);
      for (const options of alike) {
        const { argv } = await run(tool, fn, options, leading);
        assert.deepEqual(argv, plain.argv,
          `${tool} ${fn} ${JSON.stringify(options)}`);
      }
    }
  }
});
