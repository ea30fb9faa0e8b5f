'use strict';
// Our GTK chooser as a desktop user first meets it, with the real GTK 3 on a
// private Xvfb of a laptop's 1280 x 800: each dialog without a title of the
// caller's is titled by its kind, not by the program's name, and the window
// stays on the screen, also with the documented most choices (16), each of
// which is on it too. What the dialog shows is read back from its widgets
// (the chooser's report) and from X; every wait follows a window, a report
// or a promise, and the deadlines only guard against a hang.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { guarded } = require('../../../scripts/guard');
const { callWithOptions } = require('../helpers');
const {
  startGtkSession, waitForReport,
} = require('./gtk-helpers');

const SCREEN = { width: 1280, height: 800 };

let gtk;
let user;
let saves;
let scenario = 0;

before(async () => {
  gtk = await startGtkSession('gtk-first-contact',
    { screen: `${SCREEN.width}x${SCREEN.height}x24` });
  user = new GtkUser(gtk.toolSession, { windowClass: 'tessaly-gtk-chooser' });
  saves = path.join(gtk.session.dir, 'saves');
  fs.mkdirSync(saves);
});

after(async () => {
  if (user) await user.close();
  if (gtk) await gtk.end();
});

// The window's place and size as X holds them.
async function geometryOf(id) {
  const out = await user.xdo.xdotool('getwindowgeometry', '--shell', id);
  const value = (key) => Number(out.match(new RegExp(`^${key}=(-?\\d+)$`,
    'm'))[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'),
    height: value('HEIGHT') };
}

// The report once the dialog has laid its contents out in the size X holds
// for its window (GTK may first lay them out in the size it asked for).
async function laidOut(id, report) {
  const geometry = await geometryOf(id);
  const shown = await waitForReport(report, (r) =>
    r.window_box.width === geometry.width &&
    r.window_box.height === geometry.height);
  // It has taken the events that came before: a click goes to that layout.
  await user.xdo.sync(id);
  return { geometry, shown };
}

// Starts `name` with the leading arguments and options, waits for its
// dialog (titled `title`) and its first report, and has `answer(id, report
// file, report once laid out, X's geometry of it)` answer it; resolves with
// the call's value. A dialog still open when this fails is closed.
async function answered(name, leading, options, title, answer) {
  const report = gtk.nextReport();
  const controller = new AbortController();
  const promise = callWithOptions(name, { ...options,
    signal: controller.signal }, leading);
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  try {
    const id = await user.waitForDialog(title);
    // Where its controls are once laid out (clicks go there).
    const { geometry, shown } = await laidOut(id, report);
    await answer(id, report, shown, geometry);
    const value = await guarded('the call to settle', promise);
    await user.waitUntilGone(title);
    return value;
  } finally {
    if (!settled) controller.abort();
  }
}

test('a dialog without a title is titled by its kind', async () => {
  const cases = [
    ['pickFile', [[]], 'Open File'],
    ['pickFiles', [[], undefined, ''], 'Open Files'],
    ['pickDirectory', [], 'Select Folder'],
    ['pickDirectories', [], 'Select Folders'],
    ['pickSaveFile', [[], saves], 'Save File'],
  ];
  for (const [name, leading, title] of cases) {
    // X finds the window by that title; the dialog's own says the same.
    const value = await answered(name, leading, {}, title,
      async (id, report, shown) => {
        assert.equal(shown.title, title, name);
        await user.cancel(id);
      });
    assert.equal(value, null, name);
  }
});

function assertOnScreen(box, what) {
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= SCREEN.width &&
    box.y + box.height <= SCREEN.height, `${what} is off the ` +
    `${SCREEN.width} x ${SCREEN.height} screen: ${JSON.stringify(box)}`);
}

test('the window, its buttons and its filter list stay on the screen, also ' +
  'with 16 choices, each of them on it too', async () => {
  const title = `No choices #${++scenario}`;
  assert.equal(await answered('pickSaveFile',
    [[{ name: 'CSV table', extensions: 'csv' }], saves, 'few', title], {},
    title, async (id, report, shown, geometry) => {
      assertOnScreen(geometry, 'the window');
      assertOnScreen(shown.accept_box, 'the accept button');
      assertOnScreen(shown.filter_list.box, 'the filter list');
      await user.cancel(id);
    }), null);
  // Labels of a usual length; a list every fourth.
  const choices = Array.from({ length: 16 }, (_, i) => (i % 4 === 3
    ? { id: `list${i}`, label: `Quality ${i}`, value: 'high', values: [
      { id: 'low', label: 'Low' }, { id: 'high', label: 'High' }] }
    : { id: `check${i}`, label: `Include part ${i} of it`, value: i % 2 === 0 }));
  const many = `Many choices #${++scenario}`;
  const value = await answered('pickSaveFile',
    [[{ name: 'CSV table', extensions: 'csv' }], saves, 'many', many],
    { choices }, many, async (id, report, shown, geometry) => {
      assertOnScreen(geometry, 'the window');
      assert.equal(shown.choices.length, 16);
      assertOnScreen(shown.accept_box, 'the accept button');
      assertOnScreen(shown.filter_list.box, 'the filter list');
      for (const choice of shown.choices) {
        assertOnScreen(choice.box, choice.label);
      }
      // Each still answers for its own id.
      assert.deepEqual(Object.keys(shown.choice_values),
        choices.map((c) => c.id));
      await user.cancel(id);
    });
  assert.equal(value, null);
});
