'use strict';
// The message boxes' behaviour table (message-table.js) against each
// provider: our GTK program with the real GTK 3 (what a box shows is what
// its widgets report), the real zenity (its arguments read from the
// process that shows the window, its title and owner from X), both on one
// private Xvfb with no portal and answered like a user with xdotool; and
// kdialog on its recording stand-in (its arguments, its exit code as the
// user's answer).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { guarded } = require('../../../scripts/guard');
const {
  startGtkSession, waitForReport, XReader, clickBox,
} = require('../gtk/gtk-helpers');
const { StandIn, withEnv } = require('../cli/cli-helpers');
const { runMessageTable } = require('./message-table');

let gtk;
let gtkUser;
let x;
let owner = null;

before(async () => {
  gtk = await startGtkSession('behaviour-messages');
  gtkUser = new GtkUser(gtk.toolSession,
    { windowClass: 'tessaly-gtk-chooser' });
  x = await XReader.open(gtk.session);
});

after(async () => {
  if (owner !== null) x.x.destroyWindow(owner);
  if (x) x.close();
  if (gtkUser) await gtkUser.close();
  if (gtk) await gtk.end();
});

async function ownerWindow() {
  if (owner === null) {
    owner = x.x.createWindow('message owner');
    await gtk.windows.waitForShown('message owner');
  }
  return { option: BigInt(owner), id: owner };
}

async function keys(id, ...pressed) {
  await gtkUser.xdo.focus(id);
  await gtkUser.xdo.key(...pressed);
}

// The window a box shows, its answer given by `answer(id)`, and the call's
// value once the window has gone.
async function shownAndAnswered(start, read, answer) {
  const shownBefore = gtk.windows.showings.length;
  const controller = new AbortController();
  const promise = start({ signal: controller.signal });
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  try {
    const showing = await gtk.windows.waitForShownAfter(shownBefore);
    const id = String(showing.id);
    await gtkUser.xdo.sync(id);
    await gtk.windows.sync();  // Its title has been read.
    const shown = await read(showing, id);
    await answer(shown, id);
    const value = await guarded('the call to settle', promise);
    await gtk.windows.waitForGone(showing);
    return { shown, value };
  } finally {
    if (!settled) controller.abort();
  }
}

const ICON_TYPES = { 'dialog-information': 'info',
  'dialog-warning': 'warning', 'dialog-error': 'error',
  'dialog-question': 'question' };

const gtkAdapter = {
  name: 'gtk',
  ignores: {},
  unobserved: {},
  ownerWindow,
  async show(row, start) {
    const report = gtk.nextReport();
    let last = null;
    return shownAndAnswered(start, async () => {
      last = await waitForReport(report);
      assert.equal(last.modal, last.transient_for !== null);
      assert.ok(last.buttons.every((b) => !b.use_underline));
      return {
        type: last.icon_name === null ? 'none' : ICON_TYPES[last.icon_name],
        title: last.title,
        message: last.text,
        detail: last.secondary_text,
        buttons: last.buttons.map((b) => b.label),
        defaultButton: last.buttons.find((b) => b.has_default)?.label ?? null,
        checkbox: last.checkbox && { label: last.checkbox.label,
          checked: last.checkbox.active },
        owner: last.transient_for,
      };
    }, async (shown, id) => {
      const { answer } = row;
      if (answer === 'default') await keys(id, 'Return');
      else if (answer === 'cancel') await keys(id, 'Escape');
      else if (answer.check) {
        await gtkUser.xdo.focus(id);
        await clickBox(gtkUser, last.checkbox.box);
        await waitForReport(report, (r) => r.checkbox.active);
        await keys(id, 'Return');
      } else {
        await gtkUser.xdo.focus(id);
        await clickBox(gtkUser, last.buttons[answer.button].box);
      }
    });
  },
};

// The value of `--option=` among the arguments, or null.
function optionValue(argv, option) {
  const found = argv.filter((a) => a.startsWith(`${option}=`));
  assert.ok(found.length <= 1, `${option} once`);
  return found.length ? found[0].slice(option.length + 1) : null;
}

// The box's text: the message, and the detail as its own paragraph.
function splitText(text) {
  const at = text.indexOf('\n\n');
  return at < 0 ? { message: text, detail: null }
    : { message: text.slice(0, at), detail: text.slice(at + 2) };
}

const ZENITY_MODES = { '--info': 'info', '--warning': 'warning',
  '--error': 'error', '--question': 'question' };

// The box zenity's arguments ask for; every argument an option with its
// value inside it.
function zenityShown(argv) {
  for (const arg of argv) assert.match(arg, /^--/, `an option: ${arg}`);
  const mode = argv[0];
  assert.ok(mode in ZENITY_MODES, `a mode: ${mode}`);
  const icon = optionValue(argv, '--icon-name');
  const type = icon === null ? ZENITY_MODES[mode]
    : icon === '' ? 'none' : ICON_TYPES[icon];
  assert.ok(argv.includes('--no-markup'));
  const extras = argv.filter((a) => a.startsWith('--extra-button='))
    .map((a) => a.slice('--extra-button='.length));
  const switched = argv.includes('--switch');
  const cancel = optionValue(argv, '--cancel-label');
  const ok = optionValue(argv, '--ok-label');
  const buttons = switched ? extras : [...extras,
    ...(mode === '--question' ? [cancel] : []), ok];
  const defaultButton = switched ? extras[0]
    : argv.includes('--default-cancel') ? cancel : ok;
  return { type, ...splitText(optionValue(argv, '--text')), buttons,
    defaultButton, title: optionValue(argv, '--title'), checkbox: null,
    switched };
}

// The arguments of the process that shows a window, as it was started.
async function argumentsOf(id) {
  const pid = await x.pid(Number(id));
  return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')
    .slice(1, -1);
}

const zenityAdapter = {
  name: 'zenity',
  ignores: { checkbox: 'zenity has no check box' },
  unobserved: {},
  ownerWindow,
  show(row, start) {
    return shownAndAnswered(start, async (showing, id) => {
      const shown = zenityShown(await argumentsOf(id));
      assert.equal(showing.name, shown.title, 'the title X shows');
      shown.owner = await x.transientFor(Number(id));
      assert.equal(await x.isModal(Number(id)), shown.owner !== null);
      return shown;
    }, async (shown, id) => {
      const { answer } = row;
      if (answer === 'cancel') await keys(id, 'Escape');
      else if (answer === 'default' || answer.check) await keys(id, 'Return');
      else {
        // Its extra buttons only, the first focused: Tab to the one.
        assert.ok(shown.switched, 'a button by Tab in the switched layout');
        await keys(id, ...Array(answer.button).fill('Tab'), 'Return');
      }
    }).then(({ shown: { switched, ...shown }, value }) => ({ shown, value }));
  },
};

test('the message boxes\' table on our GTK program', () =>
  withEnv({ TESSALY_LINUX_DIALOG: 'gtk' }, () => runMessageTable(gtkAdapter)));

test('the message boxes\' table on the real zenity', () =>
  withEnv({ TESSALY_LINUX_DIALOG: 'zenity' }, () =>
    runMessageTable(zenityAdapter)));

const KDIALOG_MODES = { '--msgbox': 1, '--sorry': 1, '--error': 1,
  '--yesno': 2, '--warningyesno': 2, '--yesnocancel': 3,
  '--warningyesnocancel': 3 };

// The box kdialog's arguments ask for: options, then its kind of box with
// the text.
function kdialogShown(argv) {
  for (const arg of argv) assert.match(arg, /^--[a-z-]+=/, `${arg}`);
  const last = argv[argv.length - 1];
  const mode = last.slice(0, last.indexOf('='));
  const count = KDIALOG_MODES[mode];
  assert.ok(count !== undefined, `a kind of box: ${mode}`);
  const labels = ['--yes-label', '--no-label', '--cancel-label']
    .map((option) => optionValue(argv, option));
  // '&&' shows one '&'.
  const buttons = count === 1 ? ['OK'] : labels.slice(0, count)
    .map((label) => label.replace(/&&/g, '&'));
  assert.deepEqual(labels.slice(count === 1 ? 0 : count),
    Array(count === 1 ? 3 : 3 - count).fill(null), 'no label left over');
  const attach = optionValue(argv, '--attach');
  return { ...splitText(last.slice(mode.length + 1)),
    title: optionValue(argv, '--title'), buttons, defaultButton: buttons[0],
    checkbox: null, owner: attach === null ? null : Number(attach) };
}

test('the message boxes\' table on kdialog\'s arguments', async () => {
  const standIn = new StandIn(['kdialog']);
  try {
    const adapter = {
      name: 'kdialog',
      ignores: { checkbox: 'kdialog has no check box' },
      unobserved: { type: 'kdialog picks its icon by its kind of box' },
      ownerWindow: () => ({ option: 0x400007n, id: 0x400007 }),
      async show(row, start) {
        const buttons = row.options.buttons ?? ['OK'];
        const { answer } = row;
        // Return is yes (0); Escape the last button; a button its own code.
        const code = answer === 'cancel' ? buttons.length - 1
          : answer.button ?? 0;
        standIn.plan('answer', code);
        const value = await start();
        const { argv } = await standIn.next();
        return { shown: kdialogShown(argv), value };
      },
    };
    await withEnv({ ...standIn.env(), TESSALY_LINUX_DIALOG: 'kdialog' },
      () => runMessageTable(adapter));
  } finally {
    standIn.end();
  }
});
