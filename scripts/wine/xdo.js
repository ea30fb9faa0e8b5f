'use strict';
// User-like driving of Wine's windows on a session's display with xdotool.
// Window ids are looked up afresh every time: X reuses them across
// processes, so an id kept from an earlier scenario may name another window.

const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { E2E_DIR, HANG_GUARD_MS } = require('./wine-session');
const { connectX, EVENT, MASK } = require('./x11');

const SHOT_DIR = path.join(E2E_DIR, 'screenshots');
// X has no event a client of ours could wait on for "a window with this
// title is visible" short of tracking every window's map state and name, so
// the window list is looked at this often.
const POLL_MS = 100;

// Keycodes without a key on Xvfb's default keymap. Each non-ASCII character
// gets one of its own before it is typed: xdotool's own on-the-fly remapping
// loses characters under Wine.
const FREE_KEYCODES = [93, 97, 103, 120];
// Wine turns a key into a character only when the program takes the key
// from its queue, with the keymap of that moment, so a keycode may be given
// another character only once the keys typed on it have been taken. A ping
// answered shows that Wine has read the keys from X, and a second one that
// the thread has come back to reading X, which it mostly does once its
// queue is empty. Nothing a client of X can see says that the program has
// taken a key, so a margin follows the two pings: some ten times what
// taking a text's keys needs on a loaded machine with two cores.
const TRANSLATE_MARGIN_MS = 1000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function escapeRegex(text) {
  return text.replace(/[.[\]{}()\\*+?^$|]/g, '\\$&');
}

// The keysym name of a character; xmodmap takes U+hex for any of them.
function keysymName(ch) {
  return 'U' + ch.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
}

// Splits text into runs that each need at most `slots` distinct non-ASCII
// characters.
function chunksForKeycodes(text, slots) {
  const chunks = [];
  let current = '';
  let needed = new Set();
  for (const ch of text) {
    const ascii = ch.codePointAt(0) < 0x80;
    if (!ascii && !needed.has(ch) && needed.size === slots) {
      chunks.push({ text: current, chars: [...needed] });
      current = '';
      needed = new Set();
    }
    if (!ascii) needed.add(ch);
    current += ch;
  }
  if (current) chunks.push({ text: current, chars: [...needed] });
  return chunks;
}

// A round trip through a Wine window's event queue: sends the window a
// _NET_WM_PING client message (no tool sends one) and waits for Wine's answer
// on the root window. Wine answers in order with the events before it, so
// afterwards it has read every key and keymap change sent before the ping.
// With takeFocus, a WM_TAKE_FOCUS message goes first, as a window manager
// sends one to the window it focuses: Wine makes a window its active one
// (the one it sends keys to, whatever X's focus) only on that message.
async function pingWindow(display, window, timeoutMs,
  { takeFocus = false } = {}) {
  const x = await connectX(display);
  const token = (Math.random() * 0x100000000) >>> 0;
  let timer;
  let failed;
  try {
    const answered = new Promise((resolve, reject) => {
      failed = reject;
      timer = setTimeout(() => reject(new Error(
        `window ${window} did not answer a ping within ${timeoutMs} ms`)),
      timeoutMs);
      x.onEvent((event) => {
        if ((event[0] & 0x7f) === EVENT.clientMessage &&
            event.readUInt32LE(4) === x.root &&
            event.readUInt32LE(16) === token) {
          resolve();
        }
      });
    });
    const [protocols, ping, focus] = await Promise.all(
      [x.internAtom('WM_PROTOCOLS'), x.internAtom('_NET_WM_PING'),
        x.internAtom('WM_TAKE_FOCUS')]);
    // Wine sends its answer to the root window with this mask.
    x.selectEvents(x.root, MASK.substructureNotify);
    // A ClientMessage WM_PROTOCOLS { protocol, time, window }; the time is a
    // token for the ping, CurrentTime (0) for the focus.
    const send = (protocol, time) => {
      const message = Buffer.alloc(32);
      message[0] = EVENT.clientMessage;
      message[1] = 32;  // format
      message.writeUInt32LE(window, 4);
      message.writeUInt32LE(protocols, 8);
      message.writeUInt32LE(protocol, 12);
      message.writeUInt32LE(time, 16);
      message.writeUInt32LE(window, 20);
      x.sendEvent(window, message, (error) => failed(new Error(
        `${error.message} during a ping of ${window}`)));
    };
    if (takeFocus) send(focus, 0);
    send(ping, token);
    await Promise.race([answered, x.failed]);
  } finally {
    clearTimeout(timer);
    x.close();
  }
}

// Which character each free keycode holds, per session: all helpers of one
// session share its display's keymap. Xvfb runs with -noreset, so the
// keymap lasts as long as the session.
const keymaps = new WeakMap();
function keycodeChars(session) {
  if (!keymaps.has(session)) keymaps.set(session, new Map());
  return keymaps.get(session);
}

class Xdo {
  // `takeFocus`: focus() also makes the window Wine's active one. Off for
  // GTK's windows, which take X's focus as it is and need no more.
  constructor(session, { takeFocus = true } = {}) {
    this._takeFocus = takeFocus;
    this.env = session.env;
    this.display = session.display;
    this._park = session.pointerPark;  // [x, y], or none
    this._keycodeChars = keycodeChars(session);
  }

  _run(cmd, args, timeoutMs = HANG_GUARD_MS) {
    return new Promise((resolve, reject) => {
      execFile(cmd, args, { env: this.env, timeout: timeoutMs },
        (error, stdout, stderr) => {
          if (error) {
            error.message = `${cmd} ${args.join(' ')}: ${error.message}` +
              (stderr ? `\n${stderr}` : '');
            reject(error);
          } else {
            resolve(stdout);
          }
        });
    });
  }

  xdotool(...args) {
    return this._run('xdotool', args);
  }

  // Visible windows whose title is exactly `title` (several: the overwrite
  // prompt has the dialog's title). xdotool's match ignores case, so the
  // title is read back and compared.
  async listWindows(title) {
    let out;
    try {
      out = await this.xdotool('search', '--onlyvisible', '--name',
        `^${escapeRegex(title)}$`);
    } catch (e) {
      if (e.code === 1) return [];  // Nothing found.
      throw e;
    }
    const ids = [];
    for (const id of out.split('\n').filter(Boolean)) {
      try {
        if ((await this.windowName(id)) === title) ids.push(id);
      } catch {}  // Gone in between.
    }
    return ids;
  }

  // Waits until at least `count` visible windows have the title; returns
  // their ids. An abort of `signal` stops the wait with the signal's reason:
  // for a window that will not come, say because its program has ended.
  async waitForWindows(title, count,
    { signal, timeoutMs = HANG_GUARD_MS } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      signal?.throwIfAborted();
      const ids = await this.listWindows(title);
      if (ids.length >= count) return ids;
      if (Date.now() > deadline) {
        throw new Error(`no ${count} visible window(s) titled ` +
          `${JSON.stringify(title)} within ${timeoutMs} ms (found ` +
          `${ids.length})`);
      }
      await sleep(POLL_MS);
    }
  }

  async waitForWindow(title, options) {
    return (await this.waitForWindows(title, 1, options))[0];
  }

  async waitForNoWindow(title, { timeoutMs = HANG_GUARD_MS } = {}) {
    const deadline = Date.now() + timeoutMs;
    while ((await this.listWindows(title)).length > 0) {
      if (Date.now() > deadline) {
        throw new Error(`window ${JSON.stringify(title)} still visible ` +
          `after ${timeoutMs} ms`);
      }
      await sleep(POLL_MS);
    }
  }

  async windowName(id) {
    return (await this.xdotool('getwindowname', id)).replace(/\n$/, '');
  }

  // { x, y, width, height } of a window.
  async geometry(id) {
    const out = await this.xdotool('getwindowgeometry', '--shell', id);
    const g = {};
    for (const m of out.matchAll(/^(X|Y|WIDTH|HEIGHT)=(-?\d+)$/gm)) {
      g[m[1].toLowerCase()] = Number(m[2]);
    }
    return g;
  }

  // Resolves once the window's Wine thread has read everything sent to it
  // so far. The first dialog of a session keeps its thread busy for about
  // a second after it appears.
  sync(id, { timeoutMs = HANG_GUARD_MS } = {}) {
    return pingWindow(this.display, Number(id), timeoutMs);
  }

  // Focuses the window as a window manager would, so that the keys typed
  // next go to it: X's focus, then Wine's active window (see pingWindow).
  // Without the latter, keys would go to the window Wine last activated,
  // or nowhere once that one has closed (say, another thread's dialog).
  async focus(id, { timeoutMs = HANG_GUARD_MS } = {}) {
    await this.xdotool('windowfocus', '--sync', id);
    if (!this._takeFocus) return;
    await pingWindow(this.display, Number(id), timeoutMs, { takeFocus: true });
  }

  // Keys to the focused window, e.g. key('Return'), key('End', 'shift+Home').
  async key(...keys) {
    await this.xdotool('key', '--delay', '30', ...keys);
  }

  // Clicks (count times, as a double click for 2) at (x, y) of a window,
  // then puts the pointer back where the session keeps it, off the windows
  // (see parkPointer in wine-session.js).
  async click(id, x, y, count = 1) {
    await this.xdotool('mousemove', '--window', id, String(x), String(y),
      'click', '--repeat', String(count), '--delay', '80', '1',
      ...(this._park ? ['mousemove', ...this._park.map(String)] : []));
  }

  // Types text into the focused control of window `id` and returns once
  // Wine has read it. Non-ASCII characters are given keycodes of their own
  // first, FREE_KEYCODES.length at a time; before a remap, the program must
  // have turned the keys already typed into characters, or they would come
  // out as the new keymap's characters (or not at all).
  async typeText(id, text) {
    for (const chunk of chunksForKeycodes(text, FREE_KEYCODES.length)) {
      const edits = this._keymapEdits(chunk.chars);
      if (edits.length > 0) {
        await this.sync(id);
        await this.sync(id);
        await sleep(TRANSLATE_MARGIN_MS);
        await this._run('xmodmap', edits);
        await this.sync(id);  // Wine has read the new keymap.
      }
      await this._run('xdotool', ['type', '--delay', '20', '--', chunk.text]);
    }
    await this.sync(id);
  }

  // Focuses the window, selects whatever is in its name box (the save
  // dialog's preset name is not selected) and types over it.
  async typeIntoNameBox(id, text) {
    await this.focus(id);
    await this.key('End', 'shift+Home');
    await this.typeText(id, text);
  }

  // xmodmap arguments that give each of `chars` a free keycode unless it
  // has one already, reusing keycodes whose characters are not in `chars`.
  _keymapEdits(chars) {
    const held = new Set(this._keycodeChars.values());
    const spare = FREE_KEYCODES.filter((k) =>
      !chars.includes(this._keycodeChars.get(k)));
    const edits = [];
    for (const ch of chars.filter((c) => !held.has(c))) {
      const keycode = spare.shift();
      const sym = keysymName(ch);
      edits.push('-e', `keycode ${keycode} = ${sym} ${sym}`);
      this._keycodeChars.set(keycode, ch);
    }
    return edits;
  }

  // Saves a PNG of a window (an id) or of the whole screen ('root') under
  // `dir` (build/e2e/screenshots/ by default) and returns its path.
  async screenshot(target, name, dir = SHOT_DIR) {
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, `${name}.png`);
    await this._run('import', ['-window', String(target), file]);
    return file;
  }
}

function createXdo(session, options) {
  return new Xdo(session, options);
}

module.exports = {
  createXdo,
  chunksForKeycodes,
  FREE_KEYCODES,
};
