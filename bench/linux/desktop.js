'use strict';
// The Linux benchmarks' desktop: one private Xvfb that every session of the
// run shares, a bus with the real desktop portal, a bus with nothing on it
// (no portal), and on request a bus of its own whose portal never starts;
// the display's windows as X reports them, with the program that shows
// each, and a user who cancels dialogs. Everything started is ended by
// `end()`, also when a benchmark fails.

const { connectX, now } = require('../../scripts/wine/x11');
const { followWindows } = require('../../scripts/wine/window-events');
const { GtkUser } = require('../../scripts/portal/gtk-user');
const { startSession } = require('../../scripts/portal/portal-session');

// An activatable portal whose process never takes its name: the bus waits
// for it until its own start-up timeout (25 s by default, left as it is).
const NEVER_STARTS = { 'org.freedesktop.portal.Desktop': '/bin/sleep 600' };

class Desktop {
  constructor(portal, noPortal, windows, x, wmClass) {
    this.portal = portal;
    this.noPortal = noPortal;
    this.windows = windows;
    this.user = new GtkUser(portal);
    this._x = x;
    this._wmClass = wmClass;
    this._extra = new Set();
  }

  // A session whose portal never starts, on this display; ended by
  // `end()` unless the caller ends it first.
  async neverStarting() {
    const session = await startSession({ services: NEVER_STARTS,
      display: this.portal.display, name: 'bench-never-starts' });
    this._extra.add(session);
    return session;
  }

  async endSession(session) {
    this._extra.delete(session);
    await session.end();
  }

  // The showing of the window titled `title` once X reports it mapped,
  // checked to be shown by `program` (its WM_CLASS instance name), so that
  // a figure is never taken from another provider's dialog. `signal` ends
  // the wait (a call that settled without a window, say).
  async shown(title, program, { signal } = {}) {
    const showing = await this.windows.waitForShown(title, { signal });
    const wmClass = await this._x.property(showing.id, this._wmClass);
    const instance = wmClass === null ? null
      : wmClass.toString('latin1').split('\0')[0];
    if (instance !== program) {
      throw new Error(`${JSON.stringify(title)} was shown by ` +
        `${instance ?? 'an unnamed program'}, not by ${program}`);
    }
    return showing;
  }

  // Cancels the dialog once it reads its input, and waits until X reports
  // its window gone. The portal's dialogs are cancelled with their button:
  // the portal answers Escape with the code of a failed backend, which the
  // module takes for one when it comes that soon after the call.
  async cancel(showing, { button = false } = {}) {
    await this.user.xdo.sync(showing.id);
    await this.user.cancel(showing.id, { button });
    await this.windows.waitForGone(showing);
  }

  async end() {
    this.windows.close();
    this._x.close();
    await this.user.close();
    for (const session of [...this._extra]) await this.endSession(session);
    await this.noPortal.end();
    await this.portal.end();
  }
}

async function startDesktop() {
  const portal = await startSession({ services: 'portal', display: true,
    name: 'bench' });
  const started = [portal];
  try {
    started.push(await startSession({ services: 'none',
      display: portal.display, name: 'bench-no-portal' }));
    // Xvfb of the session takes connections without authorisation, as the
    // follower's connection expects.
    const windows = await followWindows(portal);
    const x = await connectX(portal.display).catch((error) => {
      windows.close();
      throw error;
    });
    return new Desktop(portal, started[1], windows, x,
      await x.internAtom('WM_CLASS'));
  } catch (error) {
    for (const session of started.reverse()) await session.end();
    throw error;
  }
}

// The driver's clock (that of the window log) for a time another process
// of this machine took on the monotonic clock (process.hrtime), in ms.
function fromMonotonic(ms) {
  return ms + (now() - Number(process.hrtime.bigint()) / 1e6);
}

module.exports = { startDesktop, fromMonotonic };
