'use strict';
// TESSALY_LINUX_DIALOG on a desktop where every provider can show a dialog
// (our stand-in portal on the bus, our GTK chooser on a virtual display,
// zenity's and kdialog's recording stand-ins first on PATH), in one host
// process: each value sends the call to the provider it names, and only
// there: a provider ahead of it in the chain's own order would have taken
// the call and kept it, and the call settles with the answer of the one
// named. A value that is not a list of providers rejects with the message
// naming the variable, and asks none.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { pathToFileURL } = require('node:url');
const { startDesktop, answerDialog, makeFiles } = require('./desktop');

const BAD_VARIABLE = 'TESSALY_LINUX_DIALOG must list portal, gtk, zenity ' +
  'or kdialog, separated by commas.';

let desktop;
let files;

before(async () => {
  desktop = await startDesktop('forced', { fakePortal: true });
  files = makeFiles(desktop);
});

after(async () => {
  if (desktop) await desktop.end();
});

// A call with the variable set to `value`.
const call = (value, fn, args) => desktop.host.call(fn, args,
  { TESSALY_LINUX_DIALOG: value });

// The tools' runs since the last look, by tool.
const toolRuns = () => desktop.standIn.takeNew().map((record) =>
  (record.argv.includes('--file-selection') ? 'zenity' : 'kdialog'));

test('each provider named alone takes the call', async () => {
  const { file } = files;
  const promise = call('portal', 'pickFile', [[]]);
  const asked = await desktop.portal.next('call');
  desktop.portal.respond(asked.handle, 0, pathToFileURL(file).href);
  assert.deepEqual(await promise, { value: file }, 'portal');
  assert.deepEqual(toolRuns(), [], 'portal');

  const shown = call('gtk', 'pickFile', [[], undefined, 'forced gtk']);
  await answerDialog(desktop, 'forced gtk', 'tessaly-gtk-chooser',
    (id) => desktop.user.choosePath(id, file));
  assert.deepEqual(await shown, { value: file }, 'gtk');
  assert.deepEqual(toolRuns(), [], 'gtk');

  for (const tool of ['zenity', 'kdialog']) {
    desktop.standIn.plan('answer', 0, `${file}\n`);
    assert.deepEqual(await call(tool, 'pickFile', [[]]), { value: file },
      tool);
    assert.deepEqual(toolRuns(), [tool], tool);
  }
  // Another order: the first named that can is the one.
  desktop.standIn.plan('answer', 0, `${file}\n`);
  assert.deepEqual(await call('kdialog,gtk', 'pickFile', [[]]),
    { value: file });
  assert.deepEqual(toolRuns(), ['kdialog']);
  assert.deepEqual(desktop.portal.pending('call'), [],
    'the portal was asked once');
});

test('a value that is not a list of providers rejects, and asks none',
  async () => {
    for (const value of ['gnome', 'portal,', ',gtk', 'portal;gtk', 'GTK',
      ' ', 'portal gtk']) {
      assert.deepEqual(await call(value, 'pickSaveFile', [[]]),
        { error: BAD_VARIABLE }, JSON.stringify(value));
    }
    assert.deepEqual(toolRuns(), []);
    assert.deepEqual(desktop.portal.pending('call'), []);
    // The chain's own order again: the portal.
    const promise = call(null, 'pickDirectory');
    const asked = await desktop.portal.next('call');
    desktop.portal.respond(asked.handle, 1);
    assert.deepEqual(await promise, { value: null });
    assert.deepEqual(await desktop.host.finish(), { code: 0, signal: null });
  });
