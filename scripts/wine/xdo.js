'use strict';
// User-like driving of Wine's windows on a session's display with xdotool.
// Window ids are looked up afresh every time: X reuses them across
// processes, so an id kept from an earlier scenario may name another window.

const { execFile } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { E2E_DIR, HANG_GUARD_MS } = require('./wine-session');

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
// _NET_WM_PING client message over a plain X11 connection (no tool sends
// one) and waits for Wine's answer on the root window. Wine answers in
// order with the events before it, so afterwards it has read every key and
// keymap change sent before the ping. Speaks just enough of the X11 protocol
// (little-endian, no authorisation, as our Xvfb is started).
function pingWindow(display, window, timeoutMs) {
  const number = /^:(\d+)/.exec(display)[1];
  const token = (Math.random() * 0x100000000) >>> 0;
  return new Promise((resolve, reject) => {
    const socket = net.createConnection({ path: `/tmp/.X11-unix/X${number}` });
    const replies = [];  // Resolvers of requests with replies, in order.
    let input = Buffer.alloc(0);
    let root = 0;
    const finish = (error) => {
      clearTimeout(timer);
      socket.destroy();
      if (error) reject(error);
      else resolve();
    };
    const timer = setTimeout(() => finish(new Error(
      `window ${window} did not answer a ping within ${timeoutMs} ms`)),
      timeoutMs);

    const internAtom = (name) => new Promise((res) => {
      const size = 8 + Math.ceil(name.length / 4) * 4;
      const req = Buffer.alloc(size);
      req[0] = 16;  // InternAtom
      req.writeUInt16LE(size / 4, 2);
      req.writeUInt16LE(name.length, 4);
      req.write(name, 8, 'latin1');
      replies.push(res);
      socket.write(req);
    });

    const sendPing = async () => {
      const [protocols, ping] = await Promise.all(
        [internAtom('WM_PROTOCOLS'), internAtom('_NET_WM_PING')]);
      // ChangeWindowAttributes(root, event-mask = SubstructureNotify): Wine
      // sends its answer to the root window with that mask.
      const select = Buffer.alloc(16);
      select[0] = 2;
      select.writeUInt16LE(4, 2);
      select.writeUInt32LE(root, 4);
      select.writeUInt32LE(0x800, 8);  // CWEventMask
      select.writeUInt32LE(1 << 19, 12);  // SubstructureNotifyMask
      // SendEvent(window, no mask: to the window's own client), holding a
      // ClientMessage WM_PROTOCOLS { _NET_WM_PING, token, window }.
      const send = Buffer.alloc(44);
      send[0] = 25;
      send.writeUInt16LE(11, 2);
      send.writeUInt32LE(window, 4);
      send[12] = 33;  // ClientMessage
      send[13] = 32;  // format
      send.writeUInt32LE(window, 16);
      send.writeUInt32LE(protocols, 20);
      send.writeUInt32LE(ping, 24);
      send.writeUInt32LE(token, 28);
      send.writeUInt32LE(window, 32);
      socket.write(Buffer.concat([select, send]));
    };

    const onSetup = () => {
      if (input.length < 8) return false;
      const size = 8 + input.readUInt16LE(6) * 4;
      if (input.length < size) return false;
      if (input[0] !== 1) {
        finish(new Error('X connection refused: ' +
          input.toString('latin1', 8, 8 + input[1])));
        return false;
      }
      const vendorLength = input.readUInt16LE(24);
      const formats = input[29];
      root = input.readUInt32LE(40 + Math.ceil(vendorLength / 4) * 4 +
        8 * formats);
      input = input.subarray(size);
      sendPing().catch(finish);
      return true;
    };

    let connected = false;
    socket.on('connect', () => {
      // Byte order 'l', protocol 11.0, no authorisation.
      socket.write(Buffer.from([0x6c, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0]));
    });
    socket.on('error', finish);
    socket.on('data', (data) => {
      input = Buffer.concat([input, data]);
      if (!connected && !(connected = onSetup())) return;
      while (input.length >= 32) {
        const size = input[0] === 1 ? 32 + input.readUInt32LE(4) * 4 : 32;
        if (input.length < size) break;
        const message = input.subarray(0, size);
        input = input.subarray(size);
        if (message[0] === 0) {
          finish(new Error(`X error ${message[1]} during a ping of ${window}`));
          return;
        }
        if (message[0] === 1) {
          replies.shift()(message.readUInt32LE(8));
        } else if ((message[0] & 0x7f) === 33 &&
            message.readUInt32LE(4) === root &&
            message.readUInt32LE(16) === token) {
          finish();
          return;
        }
      }
    });
  });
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
  constructor(session) {
    this.env = session.env;
    this.display = session.display;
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

  async focus(id) {
    await this.xdotool('windowfocus', '--sync', id);
  }

  // Keys to the focused window, e.g. key('Return'), key('End', 'shift+Home').
  async key(...keys) {
    await this.xdotool('key', '--delay', '30', ...keys);
  }

  // Clicks (count times, as a double click for 2) at (x, y) of a window.
  async click(id, x, y, count = 1) {
    await this.xdotool('mousemove', '--window', id, String(x), String(y),
      'click', '--repeat', String(count), '--delay', '80', '1');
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

function createXdo(session) {
  return new Xdo(session);
}

module.exports = {
  createXdo,
  chunksForKeycodes,
  FREE_KEYCODES,
};
