'use strict';
// A user in front of GTK's file chooser (the desktop portal's, or our own
// chooser program's), on a session's display: finds the dialog by its title
// and answers it with the keyboard through xdotool (scripts/wine/xdo.js,
// which also types non-ASCII text and tells when a window has read what was
// sent).
//
// What the GTK dialog needs, as found on these machines: it opens on
// "Recent", where a typed path is ignored, so alt+Home leaves it first;
// ctrl+L opens the location bar (typing a leading '/' instead loses the next
// key); the bar's completion can replace what was typed, so Delete drops its
// proposal before Return. A Return that comes before the bar has loaded the
// folder for its completion is ignored, and nothing shows when that is
// done: Return is pressed again until the dialog goes.

const { createXdo } = require('../wine/xdo');
const { GUARD_MS } = require('../guard');

// Long enough for a Return that was taken to close the dialog.
const ACCEPT_WAIT_MS = 1500;
const POLL_MS = 100;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class GtkUser {
  // `windowClass`: the class of the program that shows the dialog (the
  // portal's GTK backend, or our own GTK chooser).
  constructor(session, { windowClass = 'xdg-desktop-portal-gtk' } = {}) {
    this.xdo = createXdo(session);
    this.windowClass = windowClass;
  }

  // The dialog's window once it is shown (and has read its first events).
  async waitForDialog(title, { timeoutMs = GUARD_MS } = {}) {
    const id = await this.xdo.waitForWindow(title, { timeoutMs });
    await this.xdo.sync(id);
    return id;
  }

  waitForDialogs(title, count, options) {
    return this.xdo.waitForWindows(title, count, options);
  }

  waitUntilGone(title, options) {
    return this.xdo.waitForNoWindow(title, options);
  }

  async _keys(id, ...keys) {
    await this.xdo.focus(id);
    await this.xdo.key(...keys);
    await this.xdo.sync(id);
  }

  // Keys that close the dialog: its window may be gone before a ping.
  async _finalKeys(id, ...keys) {
    await this.xdo.focus(id);
    await this.xdo.key(...keys);
  }

  // Types `text` into the location bar, opened from the home folder.
  async _typeLocation(id, text) {
    await this._keys(id, 'alt+Home');
    await this._keys(id, 'ctrl+l');
    await this.xdo.typeText(id, text);
    await this._keys(id, 'Delete');
  }

  async _isGone(id) {
    try {
      await this.xdo.windowName(id);
      return false;
    } catch {
      return true;
    }
  }

  // Presses Return until the dialog has gone.
  async _acceptUntilGone(id, { timeoutMs = GUARD_MS } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        await this._finalKeys(id, 'Return');
      } catch (error) {
        if (await this._isGone(id)) return;
        throw error;
      }
      const waited = Date.now() + ACCEPT_WAIT_MS;
      while (Date.now() < waited) {
        if (await this._isGone(id)) return;
        await sleep(POLL_MS);
      }
      if (Date.now() > deadline) {
        throw new Error(
          `the dialog did not take Return within ${timeoutMs} ms`);
      }
    }
  }

  // Open dialogs: one file or folder by its full path.
  async choosePath(id, fullPath) {
    await this._typeLocation(id, fullPath);
    await this._acceptUntilGone(id);
  }

  // The save dialog: types over the preset name (a name or a full path).
  async typeSaveName(id, name) {
    await this._keys(id, 'ctrl+a');
    await this.xdo.typeText(id, name);
    await this._finalKeys(id, 'Return');
  }

  // Accepts the dialog as it stands (the save dialog's preset name and
  // folder, say); also the "Replace" of its overwrite question.
  async accept(id) {
    await this._finalKeys(id, 'Return');
  }

  // The question the dialog asks (whether to replace a file): a window of
  // the dialog's program other than the dialog.
  async waitForQuestion(dialogId, { timeoutMs = GUARD_MS } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      let out = '';
      try {
        out = await this.xdo.xdotool('search', '--onlyvisible', '--class',
          this.windowClass);
      } catch {}  // Nothing found yet.
      const other = out.split('\n').filter((id) => id && id !== dialogId);
      if (other.length > 0) {
        await this.xdo.sync(other[0]);
        return other[0];
      }
      if (Date.now() > deadline) {
        throw new Error(`no question shown within ${timeoutMs} ms`);
      }
      await sleep(POLL_MS);
    }
  }

  // Escape (the portal answers 2) or the Cancel button (it answers 1).
  async cancel(id, { button = false } = {}) {
    await this._finalKeys(id, button ? 'alt+c' : 'Escape');
  }

  screenshot(target, name, dir) {
    return this.xdo.screenshot(target, name, dir);
  }
}

module.exports = { GtkUser };
