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
// proposal before Return. The dialog takes Return only once its accept
// button is sensitive, which GTK makes it on a timer of its own a moment
// after the typed text last changed: Return is pressed again each time the
// window has drawn (which is how the button's change shows in X) until X
// reports the window gone.

const { createXdo } = require('../wine/xdo');
const { followWindows } = require('../wine/window-events');
const { GUARD_MS, guard } = require('../guard');

const POLL_MS = 100;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class GtkUser {
  // `windowClass`: the class of the program that shows the dialog (the
  // portal's GTK backend, or our own GTK chooser).
  constructor(session, { windowClass = 'xdg-desktop-portal-gtk' } = {}) {
    // X's focus is all GTK needs. WM_TAKE_FOCUS on top of it, which only
    // Wine needs, made GTK's chooser miss the keys typed next when the host
    // was slow.
    this.xdo = createXdo(session, { takeFocus: false });
    this._session = session;
    this._windows = null;  // our X client's log of the display's windows
    this.windowClass = windowClass;
  }

  // The log of the display's windows, started on first use; the windows
  // shown before it started are in it.
  async _windowLog() {
    if (!this._windows) this._windows = followWindows(this._session);
    const log = await this._windows;
    await log.sync();
    return log;
  }

  // Ends our X client, if it was started.
  async close() {
    const windows = this._windows;
    this._windows = null;
    if (windows) (await windows).close();
  }

  // The dialog's window once it is shown (and has read its first events).
  // An abort of `signal` ends the wait with its reason.
  async waitForDialog(title, { timeoutMs = GUARD_MS, signal } = {}) {
    const id = await this.xdo.waitForWindow(title, { timeoutMs, signal });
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

  // Presses Return until X reports the dialog's window gone: again each
  // time the window has drawn since the last press, for the dialog ignores
  // a Return that comes before its accept button turned sensitive.
  async _acceptUntilGone(id, { timeoutMs = GUARD_MS } = {}) {
    const log = await this._windowLog();
    const showing = log.shownNow(id);
    if (!showing) throw new Error(`dialog window ${id} is not shown`);
    await log.followDrawing(showing);
    const { expired, clear } = guard('the dialog to take Return', timeoutMs);
    const done = new AbortController();
    try {
      for (;;) {
        const draws = showing.draws;
        try {
          await this._finalKeys(id, 'Return');
        } catch (error) {
          await log.sync();  // It may have gone before the key reached it.
          if (showing.goneAt !== null) return;
          throw error;
        }
        const outcome = await Promise.race([log.waitForDrawnOrGone(showing,
          draws, { signal: done.signal, timeoutMs }), expired]);
        if (outcome === 'gone') return;
      }
    } finally {
      clear();
      done.abort();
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

  // The dialog's choices and filters, as a person reaches them: a click on
  // the first choice (GTK 3's file chooser sets its choices in a row at the
  // bottom left, above the buttons, and a click on a check box or its label
  // toggles it and gives it the focus), Tab to the next control in that
  // row and on to the filter list, and Up or Down on a focused list, which
  // selects the entry before or after without opening it. Where the first
  // choice is was measured with GTK 3.24 on Xvfb (its default theme and
  // fonts): 18 px from the window's left, 70 px above its bottom.
  async clickFirstChoice(id) {
    const geometry = await this.xdo.xdotool('getwindowgeometry', id);
    const [, height] = geometry.match(/Geometry: \d+x(\d+)/);
    await this.xdo.focus(id);
    await this.xdo.xdotool('mousemove', '--window', id, '18',
      String(Number(height) - 70), 'click', '1');
    await this.xdo.sync(id);
  }

  // The save dialog's name field again, by its label's mnemonic (_Name).
  async focusSaveName(id) {
    await this._keys(id, 'alt+n');
  }

  async nextControl(id, count = 1) {
    for (let i = 0; i < count; i++) await this._keys(id, 'Tab');
  }

  async selectInList(id, direction) {
    await this._keys(id, direction === 'up' ? 'Up' : 'Down');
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
