'use strict';
// The further settings on our GTK chooser, with the real GTK 3 on a private
// Xvfb (TESSALY_LINUX_DIALOG=gtk), through the binding's object form: hidden
// files, no overwrite question, the filter current at first and the one
// current at the accept, and check boxes and lists as set up and as the
// user changes them. What the dialog shows is what its widgets report (the
// chooser's report, its test seam, which also tells where a check box or
// list is on the screen); the user clicks and types with xdotool. Every
// wait follows a window, a report or a promise; the deadlines only guard
// against a hang.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { GtkUser } = require('../../../scripts/portal/gtk-user');
const { guarded, settledSignal } = require('../../../scripts/guard');
const { callWithOptions } = require('../helpers');
const {
  startGtkSession, waitForReport, selectAllListed, clickBox, pickFromList,
  shownChoices, setChoices,
} = require('./gtk-helpers');

let gtk;
let user;
let files;
let typed;
let scenario = 0;

before(async () => {
  gtk = await startGtkSession('gtk-further');
  user = new GtkUser(gtk.toolSession, { windowClass: 'tessaly-gtk-chooser' });
  files = path.join(gtk.session.dir, 'further é');
  for (const dir of ['hidden', 'saves']) {
    fs.mkdirSync(path.join(files, dir), { recursive: true });
  }
  for (const file of ['hidden/shown.txt', 'hidden/.hidden.txt',
    'saves/exists.csv']) {
    fs.writeFileSync(path.join(files, file), `${file}\n`);
  }
  // Typed in full: ASCII alone, which types without a change of keymap.
  typed = path.join(gtk.session.dir, 'typed');
  fs.mkdirSync(typed);
  for (const file of ['photo.png', 'notes.txt', 'data.bin']) {
    fs.writeFileSync(path.join(typed, file), `${file}\n`);
  }
});

after(async () => {
  if (user) await user.close();
  if (gtk) await gtk.end();
});

const IMAGES = { name: 'Images', extensions: 'png' };
const TEXT = { name: 'Text', extensions: 'txt' };

// Starts `name` with the leading arguments (TITLE standing for a title of
// its own) and options, waits for its dialog and its first report, and has
// `answer(id, report file, first report)` answer it; resolves with the
// call's value and the windows shown while the dialog was. A dialog still
// open when this fails is closed.
const TITLE = Symbol('title');
async function answered(name, leading, options, answer) {
  const title = `${name} #${++scenario}`;
  const report = gtk.nextReport();
  const controller = new AbortController();
  const shownBefore = gtk.windows.showings.length;
  const promise = callWithOptions(name, { ...options,
    signal: controller.signal }, leading.map((a) => (a === TITLE ? title : a)));
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  try {
    const id = await user.waitForDialog(title,
      { signal: settledSignal(promise) });
    await answer(id, report, await waitForReport(report));
    const value = await guarded('the call to settle', promise);
    await user.waitUntilGone(title);
    const others = gtk.windows.showings.slice(shownBefore)
      .filter((s) => s.id !== Number(id));
    return { value, others };
  } finally {
    if (!settled) controller.abort();
  }
}

test('showHidden lists hidden files; without it they stay hidden',
  async () => {
    const folder = path.join(files, 'hidden');
    const shown = path.join(folder, 'shown.txt');
    const hidden = path.join(folder, '.hidden.txt');
    const cases = [
      // [options, the widget's switch, every entry select all takes]
      [{ showHidden: true, details: true }, true, [hidden, shown]],
      [{ showHidden: false, details: true }, false, [shown]],
      [{ details: true }, false, [shown]],
    ];
    for (const [options, listed, selected] of cases) {
      const what = JSON.stringify(options);
      const { value } = await answered('pickFiles', [[], folder, TITLE],
        options, async (id, report, first) => {
          assert.equal(first.show_hidden, listed, what);
          // Select all takes what the list shows: the hidden file only when
          // it is listed.
          const all = await selectAllListed(user, id, report);
          assert.deepEqual([...all.selection].sort(), selected, what);
          await user.xdo.key('alt+o');
        });
      assert.deepEqual([...value.paths].sort(), selected, what);
      assert.equal(value.filterIndex, null, what);
    }
  });

test('overwritePrompt false takes an existing file without a question; ' +
  'the default still asks', async () => {
  const saves = path.join(files, 'saves');
  const existing = path.join(saves, 'exists.csv');
  const noQuestion = await answered('pickSaveFile',
    [[], saves, 'exists.csv', TITLE], { overwritePrompt: false, details: true },
    async (id, report, first) => {
      assert.equal(first.do_overwrite_confirmation, false);
      await user.accept(id);
    });
  assert.deepEqual(noQuestion.value, { path: existing, filterIndex: null });
  assert.deepEqual(noQuestion.others, [], 'a window besides the dialog');

  for (const options of [{ details: true }, { overwritePrompt: true,
    details: true }]) {
    const asked = await answered('pickSaveFile',
      [[], saves, 'exists.csv', TITLE], options, async (id, report, first) => {
        assert.equal(first.do_overwrite_confirmation, true);
        await user.accept(id);
        await user.accept(await user.waitForQuestion(id));
      });
    assert.deepEqual(asked.value, { path: existing, filterIndex: null });
    assert.equal(asked.others.length, 1, 'the question');
  }
});

test('filterIndex makes that filter current; the result follows the one ' +
  'current at the accept', async () => {
  const cases = [
    // [options, shown at first, keys in the filter list (none: left),
    //  current at the accept, the file typed, the result's filterIndex]
    [{ filterIndex: 1, details: true }, 'Text', null, 'Text', 'notes.txt', 1],
    [{ details: true }, 'Images', null, 'Images', 'photo.png', 0],
    [{ filterIndex: 0, details: true }, 'Images', null, 'Images',
      'photo.png', 0],
    [{ filterIndex: 1, details: true }, 'Text', ['Up'], 'Images',
      'photo.png', 0],
    [{ filterIndex: 0, details: true }, 'Images', ['Down', 'Down'],
      'All files', 'data.bin', null],
  ];
  for (const [options, first, keys, current, file, index] of cases) {
    const what = `${JSON.stringify(options)} ${keys ?? ''}`;
    const chosen = path.join(typed, file);
    const { value } = await answered('pickFile',
      [[IMAGES, TEXT], typed, TITLE], options, async (id, report, shown) => {
        assert.equal(shown.current_filter, first, what);
        if (keys !== null) {
          await pickFromList(user, id, report, (r) => r.filter_list, keys,
            (r) => r.current_filter === current);
        }
        await user.choosePath(id, chosen);
      });
    assert.deepEqual(value, { path: chosen, filterIndex: index }, what);
  }
});

test('the save dialog\'s name takes the extension of the filter the user ' +
  'makes current; Return saves that file', async () => {
  const saves = path.join(files, 'saves');
  const filters = [{ name: 'CSV table', extensions: 'csv' },
    { name: 'Text', extensions: 'txt,text' }];
  const cases = [
    // [the name given, its options, the name shown, keys in the filter
    //  list, the filter current then, the name then]
    ['report', {}, 'report.csv', ['Down'], 'Text', 'report.txt'],
    ['table', { filterIndex: 1 }, 'table.txt', ['Up'], 'CSV table',
      'table.csv'],
    // "All files" has no extension: the name stays.
    ['sheet', {}, 'sheet.csv', ['Down', 'Down'], 'All files', 'sheet.csv'],
    // An extension of the user's own stays too.
    ['notes.md', {}, 'notes.md', ['Down'], 'Text', 'notes.md'],
  ];
  for (const [name, options, shownName, keys, current, finalName] of cases) {
    const what = `${name} ${JSON.stringify(options)} ${keys}`;
    const { value } = await answered('pickSaveFile',
      [filters, saves, name, TITLE], options, async (id, report, shown) => {
        assert.equal(shown.current_name, shownName, what);
        const changed = await pickFromList(user, id, report,
          (r) => r.filter_list, keys, (r) => r.current_filter === current);
        assert.equal(changed.current_name, finalName, what);
        await user.focusSaveName(id);
        await user.accept(id);
      });
    assert.equal(value, path.join(saves, finalName), what);
  }
});

const CHOICES = [
  { id: 'header', label: 'First row as header', value: true },
  { id: 'encoding', label: 'Encoding', value: 'latin1', values: [
    { id: 'utf8', label: 'UTF-8' }, { id: 'latin1', label: 'Latin-1' },
    { id: 'café', label: 'Café é' }] },
  { id: 'quiet', label: 'Quiet_mode' },
];

// What the dialog's widgets show of CHOICES: each in the caller's form,
// its value as set up.
const SHOWN = [
  { id: 'header', label: 'First row as header', value: true },
  { id: 'encoding', label: 'Encoding', values: CHOICES[1].values,
    value: 'latin1' },
  { id: 'quiet', label: 'Quiet_mode', value: false },
];

test('choices show with their defaults, which come back unchanged',
  async () => {
    const saves = path.join(files, 'saves');
    const { value } = await answered('pickSaveFile',
      [[{ name: 'CSV', extensions: 'csv' }], saves, 'new.csv', TITLE],
      { choices: CHOICES }, async (id, report, shown) => {
        assert.deepEqual(shownChoices(shown), SHOWN);
        assert.deepEqual(shown.choice_values,
          { header: 'true', encoding: 'latin1', quiet: 'false' });
        for (const widget of shown.choices) {
          assert.ok(widget.box.width > 0 && widget.box.height > 0,
            `${widget.label} has no size`);
        }
        await user.accept(id);
      });
    assert.deepEqual(value, { path: path.join(saves, 'new.csv'),
      filterIndex: 0, choices: { header: true, encoding: 'latin1',
        quiet: false } });
    // A folder dialog shows them too, and has no filter to tell.
    const folder = await answered('pickDirectory', [files, TITLE],
      { choices: CHOICES.slice(0, 1) }, async (id, report, shown) => {
        assert.deepEqual(shownChoices(shown), SHOWN.slice(0, 1));
        await user.choosePath(id, path.join(files, 'saves'));
      });
    assert.deepEqual(folder.value, { path: path.join(files, 'saves'),
      filterIndex: null, choices: { header: true } });
  });

test('a changed check box and a changed list come back', async () => {
  const saves = path.join(files, 'saves');
  const cases = [
    // What the user sets; the rest stays as set up.
    { header: false },
    { header: false, encoding: 'café', quiet: true },
    { encoding: 'utf8' },
  ];
  for (const changes of cases) {
    const what = JSON.stringify(changes);
    const expected = { header: true, encoding: 'latin1', quiet: false,
      ...changes };
    const { value } = await answered('pickSaveFile',
      [[], saves, 'changed.csv', TITLE], { choices: CHOICES },
      async (id, report) => {
        const shown = await setChoices(user, id, report, changes);
        assert.deepEqual(shown.choice_values, { ...expected,
          header: String(expected.header), quiet: String(expected.quiet) },
        what);
        // Return would go to the box or list that has the focus now.
        await clickBox(user, shown.accept_box);
      });
    assert.deepEqual(value, { path: path.join(saves, 'changed.csv'),
      filterIndex: null, choices: expected }, what);
  }
});
