'use strict';
// The behaviour table (table.js) against our own GTK chooser, with the real
// GTK 3 on a private Xvfb and no portal (TESSALY_LINUX_DIALOG=gtk): what a
// dialog shows is what its widgets report (the chooser's report, its test
// seam), and each dialog is answered like a user with xdotool.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const {
  startGtkSession, waitForReport, selectAll, XReader, clickBox, pickFromList,
  shownChoices, setChoices,
} = require('../gtk/gtk-helpers');
const { runTable, makeFixture, labelText } = require('./table');

let gtk;
let user;
let x;
let fixture;
let owner = null;

before(async () => {
  gtk = await startGtkSession('behaviour-gtk');
  user = new GtkUser(gtk.toolSession, { windowClass: 'tessaly-gtk-chooser' });
  x = await XReader.open(gtk.session);
  fixture = makeFixture(gtk.session.dir);
});

after(async () => {
  if (owner !== null) x.x.destroyWindow(owner);
  if (x) x.close();
  if (user) await user.close();
  if (gtk) await gtk.end();
});

// GTK's own labels, which the dialog shows when it is given none.
const OWN_ACCEPT = { open: '_Open', 'select-folder': '_Select', save: '_Save' };
const ownOr = (label, own) => (label === own ? null : labelText(label));

// The dialog its report describes.
function shownBy(report) {
  assert.equal(report.modal, report.transient_for !== null,
    'modal exactly when it has an owner');
  return {
    action: { open: 'open', 'select-folder': 'folder',
      save: 'save' }[report.action],
    multiple: report.select_multiple,
    title: report.title,
    filters: report.filters,
    currentFilter: report.current_filter,
    folder: report.current_folder,
    name: report.current_name || null,
    acceptLabel: ownOr(report.accept_label, OWN_ACCEPT[report.action]),
    cancelLabel: ownOr(report.cancel_label, '_Cancel'),
    owner: report.transient_for,
    overwrite: report.do_overwrite_confirmation,
    showHidden: report.show_hidden,
    // As the table lists them: a check box with no items and its state, a
    // list with its items and the id of the one selected.
    choices: shownChoices(report).map(({ id, label, values, value }) =>
      ({ id, label, items: values ?? [], initial: value })),
  };
}

// Has the user make `name` the current filter in the dialog's list of them.
async function chooseFilter(id, report, name) {
  const shown = await waitForReport(report);
  const names = shown.filters.map((f) => f.name);
  const moves = names.indexOf(name) - names.indexOf(shown.current_filter);
  if (!names.includes(name)) throw new Error(`no filter ${name} shown`);
  if (moves === 0) return;
  await pickFromList(user, id, report, (r) => r.filter_list,
    Array(Math.abs(moves)).fill(moves > 0 ? 'Down' : 'Up'),
    (r) => r.current_filter === name);
}

// Answers the dialog `id` as the row's user does: first the filter
// (`answer.change.filterIndex`, an index into the row's filters or null for
// "All files") and the choices (`answer.change.choices`, an id to a value
// as the result gives it) when the row changes them.
async function answer(row, id, report) {
  const { answer: what } = row;
  const change = what.change ?? {};
  let changed = false;
  if ('filterIndex' in change) {
    const filters = row.args[0];
    await chooseFilter(id, report, change.filterIndex === null ? 'All files'
      : filters[change.filterIndex].name);
    changed = true;
  }
  if (change.choices !== undefined) {
    await setChoices(user, id, report, change.choices);
    changed = true;
  }
  if (what.cancel) {
    await user.cancel(id);
  } else if (what.accept && changed) {
    // Return would go to the list or box that has the focus now.
    await clickBox(user, (await waitForReport(report)).accept_box);
  } else if (what.accept) {
    await user.accept(id);
  } else if (what.choose.length === 1) {
    await user.choosePath(id, what.choose[0]);
  } else {
    // Every entry of the folder shown, then GTK's own Open by its mnemonic.
    await selectAll(user, id, report, what.choose);
    await user.xdo.key('alt+o');
  }
}

// What GTK 3's file chooser has no switch for.
const NO_SWITCH = {
  addToRecent: 'GTK 3\'s file chooser has no switch for the recent list',
  rememberAs: 'GTK 3\'s file chooser remembers nothing per purpose',
};

const gtkAdapter = {
  name: 'gtk',
  ignores: NO_SWITCH,
  unobserved: {},
  async ownerWindow() {
    if (owner === null) {
      owner = x.x.createWindow('behaviour owner');
      await gtk.windows.waitForShown('behaviour owner');
    }
    return { option: BigInt(owner), id: owner };
  },
  async show(row, start) {
    const report = gtk.nextReport();
    const shownBefore = gtk.windows.showings.length;
    const controller = new AbortController();
    const promise = start({ signal: controller.signal });
    let settled = false;
    promise.then(() => { settled = true; }, () => { settled = true; });
    try {
      // The report is written when the dialog maps.
      const shown = shownBy(await waitForReport(report));
      const showing = await gtk.windows.waitForShownAfter(shownBefore);
      const id = String(showing.id);
      await user.xdo.sync(id);
      await answer(row, id, report);
      const value = await promise;
      await gtk.windows.waitForGone(showing);
      return { shown, value };
    } finally {
      if (!settled) controller.abort();
    }
  },
};

test('the behaviour table on our GTK chooser', () =>
  runTable(gtkAdapter, fixture));
