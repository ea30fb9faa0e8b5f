'use strict';
// Follows the top-level windows of a session's display as X reports them:
// when each is mapped (shown) and unmapped or destroyed (gone), with its
// title, timed on the driver's clock as the events arrive, and on request
// how often a window has drawn. Unlike looking at the window list now and
// then, nothing that shows for a moment is missed, and the times are as fine
// as the driver's event loop.

const { connectX, EVENT, MASK, now } = require('./x11');
const { HANG_GUARD_MS } = require('./wine-session');

class WindowLog {
  constructor(x, atoms) {
    this._x = x;
    this._atoms = atoms;
    // Every showing of a window, in the order they began:
    // { id, name, names, shownAt, goneAt }; `names` holds every title the
    // window had while shown, `goneAt` is null while it is shown.
    this.showings = [];
    this._shown = new Map();  // window id → its showing now
    this._names = new Map();  // window id → its title as last read
    this._last = new Map();  // window id → its latest showing, also ended
    // Windows mapped, unmapped or destroyed since the log started: their
    // map state as first queried is out of date.
    this._moved = new Set();
    this._changed = new Set();  // called after every change
    this._drawEvent = null;  // the code of DAMAGE's events, once asked for
  }

  async _start() {
    const { root } = this._x;
    this._x.onEvent((event, at) => this._event(event, at));
    this._x.selectEvents(root, MASK.substructureNotify);
    // Windows that were there before: their titles, and the shown ones.
    // A reply is taken in only after the events that came with it, so an
    // unmapping after the query may be known already: then the event has
    // the last word.
    for (const id of await this._x.children(root)) {
      this._x.selectEvents(id, MASK.propertyChange);
      this._x.isMapped(id).then((mapped) => {
        if (mapped && !this._moved.has(id)) this._begin(id, now());
      }, () => {});
    }
  }

  _event(event, at) {
    const code = event[0] & 0x7f;
    const [parent, id] = [event.readUInt32LE(4), event.readUInt32LE(8)];
    if (code === this._drawEvent) {
      const showing = this._shown.get(parent);  // here: the window drawn in
      if (showing?.draws !== undefined) {
        showing.draws += 1;
        this._notify();
      }
    } else if (code === EVENT.createNotify && parent === this._x.root) {
      // Title changes of the new window are reported from now on.
      this._last.delete(id);  // an id used again: a window of its own
      this._x.selectEvents(id, MASK.propertyChange);
      this._readName(id);
    } else if (code === EVENT.mapNotify && parent === this._x.root) {
      this._moved.add(id);
      this._begin(id, at);
    } else if ((code === EVENT.unmapNotify || code === EVENT.destroyNotify) &&
        parent === this._x.root) {
      this._moved.add(id);
      const showing = this._shown.get(id);
      if (showing) {
        showing.goneAt = at;
        this._shown.delete(id);
        this._notify();
      }
      if (code === EVENT.destroyNotify) this._names.delete(id);
    } else if (code === EVENT.propertyNotify &&
        [this._atoms.netName, this._atoms.name].includes(id)) {
      this._readName(parent);  // here: the window, then the atom
    }
  }

  _begin(id, at) {
    const name = this._names.get(id) ?? null;
    const showing = { id, name, names: name === null ? [] : [name],
      shownAt: at, goneAt: null };
    this.showings.push(showing);
    this._shown.set(id, showing);
    this._last.set(id, showing);
    this._readName(id);
    this._notify();
  }

  // Reads the window's title: _NET_WM_NAME in UTF-8, else WM_NAME in
  // Latin-1. A window that is gone meanwhile keeps the title last read.
  async _readName(id) {
    let name;
    try {
      const utf8 = await this._x.property(id, this._atoms.netName);
      name = utf8 !== null ? utf8.toString('utf8')
        : (await this._x.property(id, this._atoms.name))?.toString('latin1');
    } catch {
      return;
    }
    if (name === undefined) return;
    this._names.set(id, name);
    // A window that showed only for a moment, gone before its title was
    // read, still showed under it.
    const ended = this._last.get(id);
    const showing = this._shown.get(id) ??
      (ended?.names.length === 0 ? ended : undefined);
    if (showing && showing.name !== name) {
      showing.name = name;
      if (!showing.names.includes(name)) showing.names.push(name);
      this._notify();
    }
  }

  _notify() {
    for (const check of [...this._changed]) check();
  }

  // Resolves with the first value `find` gives (other than undefined), as
  // windows change. An abort of `signal` ends the wait with its reason.
  _until(find, what, { signal, timeoutMs = HANG_GUARD_MS } = {}) {
    return new Promise((resolve, reject) => {
      const finish = (error, value) => {
        this._changed.delete(check);
        clearTimeout(timer);
        signal?.removeEventListener('abort', onAbort);
        if (error) reject(error);
        else resolve(value);
      };
      const check = () => {
        const value = find();
        if (value !== undefined) finish(null, value);
      };
      const onAbort = () => finish(signal.reason);
      // What the display did show tells a window that never came from one
      // that came under another name, or was missed.
      const timer = setTimeout(() => finish(new Error(
        `no ${what} within ${timeoutMs} ms; the last windows shown: ` +
        JSON.stringify(this.showings.slice(-8).map((s) => ({
          id: s.id, name: s.name, gone: s.goneAt !== null }))))), timeoutMs);
      this._changed.add(check);
      check();
      if (!this._changed.has(check)) return;  // found at once
      if (signal?.aborted) return onAbort();
      signal?.addEventListener('abort', onAbort);
      this._x.failed.catch((error) => finish(error));
    });
  }

  // The showing of a window with this exact title that is shown now (the
  // earliest, if several are), once there is one.
  waitForShown(title, options) {
    return this._until(() => this.showings.find((s) =>
      s.goneAt === null && s.name === title),
    `window titled ${JSON.stringify(title)}`, options);
  }

  // The first window shown, and shown still, among the showings after the
  // first `count` (this log's `showings.length` before the window was
  // asked for), once there is one: a window whose title is not known.
  waitForShownAfter(count, options) {
    return this._until(() => this.showings.slice(count).find((s) =>
      s.goneAt === null), `a window shown after the first ${count}`, options);
  }

  // The first showing in which a window had this title, shown still or
  // not, once there is one.
  waitForEverShown(title, options) {
    return this._until(() => this.everShown(title)[0],
      `window ever titled ${JSON.stringify(title)}`, options);
  }

  // The time a showing ended, once it has.
  waitForGone(showing, options) {
    return this._until(() => showing.goneAt ?? undefined,
      `end of window ${JSON.stringify(showing.name)}`, options);
  }

  // The showing of window `id` now, or undefined when it is not shown.
  shownNow(id) {
    return this._shown.get(Number(id));
  }

  // Counts, in `showing.draws`, every drawing its window does from now on:
  // what a program changes inside a window, a button that turns sensitive
  // say, shows in X only as drawing.
  async followDrawing(showing) {
    if (showing.draws !== undefined) return;
    showing.draws = 0;
    this._drawEvent = await this._x.followDrawing(showing.id);
    await this.sync();  // The server has the request.
  }

  // 'gone' once the showing has ended, else 'drawn' once its window has
  // drawn more than `draws` times (see followDrawing).
  waitForDrawnOrGone(showing, draws, options) {
    return this._until(() => {
      if (showing.goneAt !== null) return 'gone';
      return showing.draws > draws ? 'drawn' : undefined;
    }, `drawing in or end of window ${JSON.stringify(showing.name)}`,
    options);
  }

  // Resolves once every event that X had sent this log when it was called
  // has been taken in: a round trip, whose reply comes after them. After a
  // round trip through a window's own thread (xdo.sync), what the log says
  // of that window is no older than that.
  async sync() {
    await this._x.isMapped(this._x.root);
  }

  // Every showing in which a window had this title.
  everShown(title) {
    return this.showings.filter((s) => s.names.includes(title));
  }

  close() {
    this._x.close();
  }
}

// Starts following the windows of the session's display.
async function followWindows(session) {
  const x = await connectX(session.display);
  const [netName, name] = await Promise.all(
    [x.internAtom('_NET_WM_NAME'), x.internAtom('WM_NAME')]);
  const log = new WindowLog(x, { netName, name });
  await log._start();
  return log;
}

module.exports = { followWindows };
