'use strict';
// Desktops whose portal cannot show a dialog, each in a host process of
// its own with a virtual display and GTK: our GTK chooser shows instead,
// and the path the user chooses in it comes back (never a null). Where the
// bus can tell, it shows how the portal was passed over: never asked for a
// dialog, or asked once, and a second call goes straight to the GTK
// chooser.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { isAlive } = require('../../../scripts/session-processes');
const {
  startDesktop, answerDialog, makeFiles,
} = require('./desktop');

const PORTAL = 'org.freedesktop.portal.Desktop';

// The system's portal with the permission store and document portal it
// starts, but without the service file of its GTK backend: asked, it would
// answer each call with a Response 2 at once, as it does for Escape.
const PORTAL_WITHOUT_BACKEND = {
  [PORTAL]: '/usr/libexec/xdg-desktop-portal',
  'org.freedesktop.impl.portal.PermissionStore':
    '/usr/libexec/xdg-permission-store',
  'org.freedesktop.portal.Documents': '/usr/libexec/xdg-document-portal',
};

// A process's command line, its arguments separated by spaces; '' once it
// has gone.
function commandOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')
      .filter(Boolean).join(' ');
  } catch {
    return '';
  }
}

// The portal's StartServiceByName calls seen on the bus so far.
function portalStarts(desktop) {
  return desktop.monitor.calls('StartServiceByName')
    .filter(({ call }) => call.args[0] === PORTAL);
}

// A pickFile and then a pickDirectory in the host, each shown by our GTK
// chooser and answered with a path; `whenShown()` runs while the first
// dialog is shown. Ends the host, which must exit cleanly.
async function chooseTwice(desktop, whenShown = async () => {}) {
  const { file, folder } = makeFiles(desktop);
  const first = desktop.host.call('pickFile', [[], undefined, 'first']);
  await answerDialog(desktop, 'first', 'tessaly-gtk-chooser', async (id) => {
    await whenShown();
    await desktop.user.choosePath(id, file);
  });
  assert.deepEqual(await first, { value: file });
  const second = desktop.host.call('pickDirectory', [undefined, 'second']);
  await answerDialog(desktop, 'second', 'tessaly-gtk-chooser',
    (id) => desktop.user.choosePath(id, folder));
  assert.deepEqual(await second, { value: folder });
  assert.deepEqual(await desktop.host.finish(), { code: 0, signal: null });
}

test('no session bus: our GTK chooser', async () => {
  const desktop = await startDesktop('no-bus', { bus: false });
  try {
    await chooseTwice(desktop);
  } finally {
    await desktop.end();
  }
});

test('a bus with no portal: our GTK chooser', async () => {
  const desktop = await startDesktop('no-portal');
  try {
    await chooseTwice(desktop);
  } finally {
    await desktop.end();
  }
});

test('the real portal without its desktop backend: our GTK chooser, ' +
  'never a null', async () => {
  const desktop = await startDesktop('no-backend',
    { services: PORTAL_WITHOUT_BACKEND });
  try {
    await chooseTwice(desktop);
    // The bus's names showed the portal's services without a desktop
    // backend: the portal was never asked for a dialog.
    await desktop.monitor.marker();
    assert.deepEqual(desktop.monitor.messages.filter((m) =>
      m.interface === 'org.freedesktop.portal.FileChooser'), [],
    'no call to the portal');
    assert.ok(desktop.monitor.calls('ListActivatableNames').some(
      ({ answer }) => answer?.type === 'method return'),
    'the bus told its activatable names');
  } finally {
    await desktop.end();
  }
});

test('a portal that is activatable but never starts: our GTK chooser ' +
  'while the bus still waits for it', async () => {
  // The bus's own start-up timeout, 25 s: the chooser shows long before.
  const desktop = await startDesktop('never-starts',
    { services: { [PORTAL]: '/bin/sleep 600' } });
  try {
    await chooseTwice(desktop, async () => {
      // The dialog is shown: the portal's service is still starting, and
      // the bus has not answered the call that started it.
      await desktop.monitor.marker();
      const starts = portalStarts(desktop);
      assert.equal(starts.length, 1, 'the portal was started once');
      assert.equal(starts[0].answer, null, 'the bus still waits for it');
      const sleeps = desktop.session.busServices().filter((pid) =>
        commandOf(pid) === '/bin/sleep 600');
      assert.equal(sleeps.length, 1, 'the portal\'s service was started');
      assert.ok(isAlive(sleeps[0]), 'the portal\'s service still runs');
    });
    // The second call did not ask for the portal again.
    await desktop.monitor.marker();
    assert.equal(portalStarts(desktop).length, 1, 'no second start');
  } finally {
    await desktop.end();
  }
});
