'use strict';
// The behaviour table (table.js) against the kdialog provider, on a
// recording stand-in of kdialog first on PATH: what a dialog shows is read
// from kdialog's arguments, and the stand-in answers as the row's user
// does.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { StandIn, withEnv } = require('../cli/cli-helpers');
const {
  runTable, makeFixture, answeredPaths, argumentOf, choicesFoundIn,
} = require('./table');

let standIn;
let fixture;

before(() => {
  standIn = new StandIn(['kdialog']);
  fixture = makeFixture(standIn.dir);
});

after(() => {
  if (standIn) standIn.end();
});

const METHODS = {
  '--getopenfilename': 'open',
  '--getexistingdirectory': 'folder',
  '--getsavefilename': 'save',
};

// A setting kdialog has no option for is shown nowhere: its text, should it
// be in an argument, else null.
const foundIn = (argv, text) =>
  (text && argv.some((arg) => arg.includes(text)) ? text : null);

// The dialog kdialog's arguments ask for: options, its method, then where
// it opens and (for files) its filters, `Name (patterns)|...`.
function shownBy(argv, row) {
  const at = argv.findIndex((arg) => arg in METHODS);
  assert.ok(at >= 0, `a method in ${argv.join(' ')}`);
  const options = argv.slice(0, at);
  const value = (option) => {
    const found = options.filter((a) => a.startsWith(`${option}=`));
    assert.ok(found.length <= 1, `${option} once`);
    return found.length ? found[0].slice(option.length + 1) : null;
  };
  for (const option of options) {
    assert.match(option, /^--(title|attach)=|^--(multiple|separate-output)$/,
      `an option ${option}`);
  }
  const multiple = options.includes('--multiple');
  assert.equal(options.includes('--separate-output'), multiple,
    'one path a line for several');
  const action = METHODS[argv[at]];
  // Where it opens and the filters follow "--" (which none of them is read
  // as an option after); a folder dialog that opens where it would by
  // itself has neither.
  const positionals = argv.slice(at + 1);
  if (positionals.length > 0) {
    assert.equal(positionals.shift(), '--', 'the options end first');
  }
  const [start = '', filterList = null, ...rest] = positionals;
  assert.deepEqual(rest, [], 'nothing after the filters');
  assert.equal(filterList === null, action === 'folder',
    'filters for files only');
  const filters = filterList === null ? [] : filterList.split('|')
    .map((filter) => {
      const [, name, patterns] = filter.match(/^(.*) \((.*)\)$/);
      return { name, patterns: patterns.split(' ') };
    });
  let folder = null;
  let name = null;
  if (start.endsWith('/')) {
    folder = start.slice(0, -1);
  } else if (start !== '') {
    [folder, name] = [path.dirname(start), path.basename(start)];
  }
  const attach = value('--attach');
  assert.equal(foundIn(argv, row.options?.rememberAs), null,
    'rememberAs is passed nowhere');
  return {
    action,
    multiple,
    title: value('--title'),
    filters,
    currentFilter: filters[0]?.name ?? null,
    folder,
    name,
    acceptLabel: foundIn(argv, argumentOf(row, 'acceptLabel')),
    cancelLabel: foundIn(argv, argumentOf(row, 'cancelLabel')),
    owner: attach === null ? null : Number(attach),
    choices: choicesFoundIn(argv, row),
  };
}

const kdialogAdapter = {
  name: 'kdialog',
  ignores: {
    acceptLabel: 'kdialog takes no labels',
    cancelLabel: 'kdialog takes no labels',
    'multiple/pickDirectories': 'its folder dialog picks one folder',
    showHidden: 'kdialog has no option for it',
    overwritePrompt: 'kdialog has no option for it: its dialog asks by ' +
      'itself',
    addToRecent: 'kdialog has no option for it',
    rememberAs: 'kdialog has no option for it',
    choices: 'kdialog\'s file dialog shows no choices',
  },
  unobserved: { overwrite: 'kdialog has no option for it: its dialog ' +
    'asks by itself',
  showHidden: 'kdialog has no option for it: its arguments are checked ' +
    'against those it knows' },
  untold: { filterIndex: 'kdialog does not tell which filter was current' },
  // It selects the first filter by itself: the current one goes first.
  currentFirst: true,
  ownerWindow: () => ({ option: 0x400007n, id: 0x400007 }),
  async show(row, start) {
    const paths = answeredPaths(row);
    // One path a line; 1 is its cancel.
    if (paths === null) standIn.plan('answer', 1);
    else standIn.plan('answer', 0, `${paths.join('\n')}\n`);
    const value = await start();
    const { argv } = await standIn.next();
    return { shown: shownBy(argv, row), value };
  },
};

test('the behaviour table on kdialog\'s arguments', () =>
  withEnv({ ...standIn.env(), DISPLAY: ':4242', WAYLAND_DISPLAY: undefined,
    TESSALY_LINUX_DIALOG: 'kdialog' }, () =>
    runTable(kdialogAdapter, fixture)));
