'use strict';
// The three Linux providers the runtimes level shows its dialogs with, each
// on a session of its own: our GTK chooser and zenity on a private Xvfb
// (answered like a user with xdotool; a dialog is shown, and gone, as X
// reports its window), and the stand-in portal (answered by plan; a dialog
// is a request, gone once the module closes it). Each gives the
// environment a host process needs to reach it.

const fs = require('node:fs');
const path = require('node:path');
const { startSession } = require('../../scripts/portal/portal-session');
const { followWindows } = require('../../scripts/wine/window-events');
const { GtkUser } = require('../../scripts/portal/gtk-user');
const { startFakePortal } = require('../linux/helpers');
const {
  startGtkSession, XReader, waitForEnd,
} = require('../linux/gtk/gtk-helpers');
const {
  useZenityDesktop, ZenityUser, until, zenityProcesses,
} = require('../linux/cli/cli-helpers');

// A file the user chooses, in the session's own folder.
function makeChoice(dir) {
  const file = path.join(dir, 'chosen file.txt');
  fs.writeFileSync(file, 'chosen\n');
  return file;
}

class GtkChooser {
  static async start() {
    const provider = new GtkChooser();
    provider.gtk = await startGtkSession('runtimes-gtk');
    provider.env = { ...process.env };
    provider.user = new GtkUser(provider.gtk.toolSession,
      { windowClass: 'tessaly-gtk-chooser' });
    provider.x = await XReader.open(provider.gtk.session);
    provider.choice = makeChoice(provider.gtk.session.dir);
    return provider;
  }

  plan() {}

  async shown(title) {
    const showing = await this.gtk.windows.waitForShown(title);
    return { title, showing, pid: await this.x.pid(showing.id) };
  }

  async answer(dialog, what) {
    const id = await this.user.waitForDialog(dialog.title);
    if (what === 'choose') {
      await this.user.choosePath(id, this.choice);
    } else {
      await this.user.cancel(id);
    }
  }

  // Once X reports the window gone and the program that showed it has
  // ended.
  async gone(dialog) {
    await this.gtk.windows.waitForGone(dialog.showing);
    await waitForEnd(dialog.pid);
  }

  async end() {
    if (this.x) this.x.close();
    await this.gtk.end();
  }
}

class Zenity {
  static async start() {
    const provider = new Zenity();
    provider.session = await startSession({ display: true,
      name: 'runtimes-zenity' });
    provider.restore = useZenityDesktop(provider.session);
    provider.env = { ...process.env };
    provider.restore();
    provider.windows = await followWindows(provider.session);
    provider.user = new ZenityUser(provider.session);
    provider.choice = makeChoice(provider.session.dir);
    return provider;
  }

  plan() {}

  async shown(title) {
    return { title, showing: await this.windows.waitForShown(title) };
  }

  async answer(dialog, what) {
    const id = await this.user.waitForDialog(dialog.title);
    if (what === 'choose') {
      await this.user.choosePath(id, this.choice);
    } else {
      await this.user.cancel(id);
    }
  }

  // Once X reports the window gone and no zenity of the display is left,
  // running or unreaped.
  async gone(dialog) {
    await this.windows.waitForGone(dialog.showing);
    await until('no zenity left', () =>
      zenityProcesses(this.session.display).length === 0);
  }

  async end() {
    if (this.windows) this.windows.close();
    await this.session.end();
  }
}

class StandInPortal {
  static async start() {
    const provider = new StandInPortal();
    provider.fake = await startFakePortal('runtimes-portal');
    provider.env = provider.fake.env;
    provider.choice = makeChoice(provider.fake.session.dir);
    // Closes taken while waiting for another request's.
    provider.closes = [];
    // The connections seen leaving the bus.
    provider.left = new Set();
    return provider;
  }

  // The stand-in answers its calls in order, each as planned before it
  // comes: held open, or answered at once.
  plan(what) {
    if (what === 'hold') {
      this.fake.portal.plan('handle');
    } else if (what === 'choose') {
      this.fake.portal.plan('answer', '0',
        `file://${encodeURI(this.choice)}`);
    } else {
      this.fake.portal.plan('answer', '1');
    }
  }

  async shown(title) {
    const call = await this.fake.portal.next('call');
    return { title, call };
  }

  answer() {}

  // Once the module has closed the request, from the call's connection.
  // The closes of several requests come in any order. Once the whole
  // process has ended (`processEnded`), its connection leaving the bus does
  // as well: the portal ends the requests of a client that has gone.
  async gone(dialog, { processEnded = false } = {}) {
    const stop = new AbortController();
    const waits = [this._closed(dialog, stop.signal)];
    if (processEnded) waits.push(this._left(dialog, stop.signal));
    try {
      await Promise.race(waits);
    } finally {
      stop.abort();
      await Promise.allSettled(waits);
    }
  }

  async _closed(dialog, signal) {
    const matches = (close) => close.handle === dialog.call.handle;
    let close = this.closes.find(matches);
    while (close === undefined) {
      const next = await this.fake.portal.next('close', { signal });
      if (matches(next)) close = next;
      else this.closes.push(next);
    }
    this.closes = this.closes.filter((c) => c !== close);
    if (close.sender !== dialog.call.sender) {
      throw new Error(`closed from another connection: ${close.sender}`);
    }
  }

  // Each connection leaves once: those seen while waiting for another are
  // kept.
  async _left(dialog, signal) {
    while (!this.left.has(dialog.call.sender)) {
      this.left.add((await this.fake.portal.next('client-gone',
        { signal })).name);
    }
  }

  async end() {
    await this.fake.end();
  }
}

const PROVIDERS = { gtk: GtkChooser, zenity: Zenity, portal: StandInPortal };

module.exports = { PROVIDERS };
