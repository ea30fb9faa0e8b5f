'use strict';
// The behaviour table (table.js) against the zenity provider, twice: on the
// recording stand-in of zenity first on PATH, what a dialog shows is read
// from zenity's arguments (and the stand-in answers as the row's user
// does); with the real zenity on a private Xvfb, the title is the window's
// as X shows it and each dialog is answered like a user with xdotool.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startSession } = require('../../../scripts/portal/portal-session');
const { followWindows } = require('../../../scripts/wine/window-events');
const { connectX } = require('../../../scripts/wine/x11');
const { guarded } = require('../../../scripts/guard');
const {
  StandIn, withEnv, useZenityDesktop, ZenityUser,
} = require('../cli/cli-helpers');
const {
  runTable, makeFixture, answeredPaths, argumentOf, choicesFoundIn, COLUMNS,
} = require('./table');

let standIn;
let fixture;

before(() => {
  standIn = new StandIn(['zenity']);
  fixture = makeFixture(standIn.dir);
});

after(() => {
  if (standIn) standIn.end();
});

const IGNORES = { acceptLabel: 'zenity\'s file selection takes no labels',
  cancelLabel: 'zenity\'s file selection takes no labels',
  showHidden: 'zenity has no option for it',
  overwritePrompt: 'zenity 3.x is always asked to confirm (4 asks by itself)',
  addToRecent: 'zenity has no option for it',
  rememberAs: 'zenity has no option for it',
  choices: 'zenity\'s file selection shows no choices' };
// It selects the first filter by itself: the current one goes first.
const CURRENT_FIRST = true;
const UNTOLD = { filterIndex: 'zenity does not tell which filter was current' };
const UNOBSERVED_HIDDEN = { showHidden: 'zenity has no option for it: its ' +
  'arguments are checked against those it knows' };

// A setting zenity has no option for is shown nowhere: its text, should it
// be in an argument, else null.
const foundIn = (argv, text) =>
  (text && argv.some((arg) => arg.includes(text)) ? text : null);

// The dialog zenity's arguments ask for.
function shownBy(argv, row) {
  assert.equal(argv[0], '--file-selection');
  assert.equal(argv.filter((a) => a.startsWith('--separator=')).length, 1);
  const value = (option) => {
    const found = argv.filter((a) => a.startsWith(`${option}=`));
    assert.ok(found.length <= 1, `${option} once`);
    return found.length ? found[0].slice(option.length + 1) : null;
  };
  const known = ['title', 'multiple', 'directory', 'save',
    'confirm-overwrite', 'separator', 'filename', 'file-filter', 'attach',
    'modal'];
  for (const arg of argv.slice(1)) {
    assert.ok(known.includes(arg.match(/^--([^=]*)/)?.[1]),
      `an argument ${arg}`);
  }
  const filters = argv.filter((a) => a.startsWith('--file-filter='))
    .map((a) => {
      const [name, patterns] = a.slice('--file-filter='.length).split(' | ');
      return { name, patterns: patterns.split(' ') };
    });
  const start = value('--filename');
  const save = argv.includes('--save');
  let folder = null;
  let name = null;
  if (start !== null && start.endsWith('/')) {
    folder = start.slice(0, -1);
  } else if (start !== null) {
    [folder, name] = [path.dirname(start), path.basename(start)];
  }
  const attach = value('--attach');
  assert.equal(foundIn(argv, row.options?.rememberAs), null,
    'rememberAs is passed nowhere');
  assert.equal(argv.includes('--modal'), attach !== null,
    'modal exactly when it has an owner');
  return {
    action: save ? 'save' : argv.includes('--directory') ? 'folder' : 'open',
    multiple: argv.includes('--multiple'),
    title: value('--title'),
    filters,
    currentFilter: filters[0]?.name ?? null,
    folder,
    name,
    acceptLabel: foundIn(argv, argumentOf(row, 'acceptLabel')),
    cancelLabel: foundIn(argv, argumentOf(row, 'cancelLabel')),
    owner: attach === null ? null : Number(attach),
    choices: choicesFoundIn(argv, row),
    overwrite: argv.includes('--confirm-overwrite'),
  };
}

// zenity's answer and exit code for the row (see ZENITY_CANCEL in its
// environment).
function plan(row) {
  const paths = answeredPaths(row);
  if (paths === null) standIn.plan('answer', 70);
  else standIn.plan('answer', 0, `${paths.join('//')}\n`);
}

const argumentsAdapter = {
  name: 'zenity (its arguments)',
  ignores: IGNORES,
  unobserved: UNOBSERVED_HIDDEN,
  untold: UNTOLD,
  currentFirst: CURRENT_FIRST,
  ownerWindow: () => ({ option: 0x400007n, id: 0x400007 }),
  async show(row, start) {
    plan(row);
    const value = await start();
    // Its version is asked first, once, for the options zenity 4 lacks.
    let record = await standIn.next();
    while (record.argv[0] === '--version') record = await standIn.next();
    return { shown: shownBy(record.argv, row), value };
  },
};

test('the behaviour table on zenity\'s arguments', () =>
  withEnv({ ...standIn.env(), DISPLAY: ':4242', WAYLAND_DISPLAY: undefined,
    TESSALY_LINUX_DIALOG: 'zenity' }, () =>
    runTable(argumentsAdapter, fixture)));

// The real zenity: the title as X shows it, and the value of the answer a
// user gives.
function realAdapter(windows, user, x) {
  let owner = null;
  return {
    name: 'zenity',
    ignores: IGNORES,
    untold: UNTOLD,
    currentFirst: CURRENT_FIRST,
    unobserved: Object.fromEntries(COLUMNS.filter((c) => c !== 'title')
      .map((c) => [c, 'read from its arguments on the stand-in'])),
    async ownerWindow() {
      if (owner === null) {
        owner = x.createWindow('behaviour owner');
        await windows.waitForShown('behaviour owner');
      }
      return { option: BigInt(owner), id: owner };
    },
    async show(row, start) {
      const shownBefore = windows.showings.length;
      const controller = new AbortController();
      const promise = start({ signal: controller.signal });
      let settled = false;
      promise.then(() => { settled = true; }, () => { settled = true; });
      try {
        const showing = await windows.waitForShownAfter(shownBefore);
        const id = String(showing.id);
        await user.xdo.sync(id);
        await windows.sync();  // Its title has been read.
        const title = showing.name;
        const { answer } = row;
        if (answer.cancel) await user.cancel(id);
        else if (answer.accept) await user.accept(id);
        else if (answer.choose.length === 1) {
          await user.choosePath(id, answer.choose[0]);
        } else await user.chooseAll(id);
        const value = await guarded('the call to settle', promise);
        await windows.waitForGone(showing);
        return { shown: { title }, value };
      } finally {
        if (!settled) controller.abort();
        if (owner !== null && row.owner === 'window') {
          x.destroyWindow(owner);
          owner = null;
        }
      }
    },
  };
}

test('the behaviour table on the real zenity: titles and answers',
  async () => {
    const session = await startSession({ display: true,
      name: 'behaviour-zenity' });
    const restore = useZenityDesktop(session);
    let windows;
    let x;
    try {
      windows = await followWindows(session);
      x = await connectX(session.display);
      const user = new ZenityUser(session);
      await runTable(realAdapter(windows, user, x),
        makeFixture(session.dir));
    } finally {
      if (x) x.close();
      if (windows) windows.close();
      restore();
      await session.end();
    }
  });
