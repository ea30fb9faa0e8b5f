'use strict';
// Just enough of the X11 protocol to follow windows and talk to Wine's
// window threads without a tool in between: one connection to our Xvfb
// (little-endian, no authorisation, as the session starts it), requests
// with and without replies, the events the server sends, and plain windows
// of our own (to own a dialog).

const net = require('node:net');

// Request opcodes, event codes and masks of the core protocol.
const OP = { createWindow: 1, changeWindowAttributes: 2,
  getWindowAttributes: 3, destroyWindow: 4, mapWindow: 8, unmapWindow: 10,
  queryTree: 15,
  internAtom: 16, changeProperty: 18, getProperty: 20, sendEvent: 25,
  queryExtension: 98 };
// Requests of the DAMAGE extension (its minor opcodes).
const DAMAGE = { queryVersion: 0, create: 1 };
const DAMAGE_REPORT_RAW_RECTANGLES = 0;
const EVENT = { createNotify: 16, destroyNotify: 17, unmapNotify: 18,
  mapNotify: 19, propertyNotify: 28, clientMessage: 33 };
const MASK = { propertyChange: 1 << 22, substructureNotify: 1 << 19 };
const CW_EVENT_MASK = 0x800;

// The driver's clock, in milliseconds since 1970 with a fraction: the same
// clock as node.exe's performance.timeOrigin + performance.now() under Wine.
const now = () => performance.timeOrigin + performance.now();

class XConnection {
  constructor(socket) {
    this._socket = socket;
    this._input = Buffer.alloc(0);
    this._sequence = 0;  // of the last request sent
    // Every request not yet known to be done, in the order sent: the server
    // answers in that order, and a request without a reply is done once a
    // later one is answered.
    this._pending = [];
    this._onEvent = () => {};
    this._failure = null;
    // Rejects when the connection fails or closes.
    this.failed = new Promise((resolve, reject) => {
      this._rejectFailed = reject;
    });
    this.failed.catch(() => {});
    this.root = 0;
    this._idBase = 0;  // the server's base and mask for our resource ids
    this._idMask = 0;
    this._lastId = 0;
    this._damage = null;  // the DAMAGE extension, once set up
  }

  // Called with (event, receivedAt) for every event; one listener.
  onEvent(listener) {
    this._onEvent = listener;
  }

  // Sends a request; with `reply`, resolves with the reply's bytes and
  // rejects with the server's error. Without, `onError` is called with the
  // server's error, if any (by default it is ignored: say, a window that
  // went before the request reached the server).
  send(request, { reply = false, onError = () => {} } = {}) {
    if (this._failure) return Promise.reject(this._failure);
    this._sequence = (this._sequence + 1) & 0xffff;
    const entry = { sequence: this._sequence, reply, onError };
    const promise = reply ? new Promise((resolve, reject) => {
      entry.resolve = resolve;
      entry.onError = reject;
    }) : null;
    this._pending.push(entry);
    this._socket.write(request);
    return promise;
  }

  async internAtom(name) {
    const size = 8 + Math.ceil(name.length / 4) * 4;
    const req = Buffer.alloc(size);
    req[0] = OP.internAtom;
    req.writeUInt16LE(size / 4, 2);
    req.writeUInt16LE(name.length, 4);
    req.write(name, 8, 'latin1');
    return (await this.send(req, { reply: true })).readUInt32LE(8);
  }

  // { major, firstEvent } of an extension, or null when the server lacks it.
  async extension(name) {
    const size = 8 + Math.ceil(name.length / 4) * 4;
    const req = Buffer.alloc(size);
    req[0] = OP.queryExtension;
    req.writeUInt16LE(size / 4, 2);
    req.writeUInt16LE(name.length, 4);
    req.write(name, 8, 'latin1');
    const r = await this.send(req, { reply: true });
    return r[8] ? { major: r[9], firstEvent: r[10] } : null;
  }

  // A resource id of this connection's own.
  _newId() {
    this._lastId += 1;
    if (this._lastId > this._idMask) throw new Error('no X resource id left');
    return this._idBase | this._lastId;
  }

  // Has the server report every drawing done in `window` (a DamageNotify
  // event per rectangle drawn); resolves with the code of those events.
  async followDrawing(window) {
    if (!this._damage) {
      this._damage = (async () => {
        const ext = await this.extension('DAMAGE');
        if (!ext) throw new Error('the X server has no DAMAGE extension');
        // The version must be asked before any other request of it.
        const req = Buffer.alloc(12);
        req[0] = ext.major;
        req[1] = DAMAGE.queryVersion;
        req.writeUInt16LE(3, 2);
        req.writeUInt32LE(1, 4);
        req.writeUInt32LE(1, 8);
        await this.send(req, { reply: true });
        return ext;
      })();
    }
    const ext = await this._damage;
    const req = Buffer.alloc(16);
    req[0] = ext.major;
    req[1] = DAMAGE.create;
    req.writeUInt16LE(4, 2);
    req.writeUInt32LE(this._newId(), 4);
    req.writeUInt32LE(window, 8);
    req[12] = DAMAGE_REPORT_RAW_RECTANGLES;
    this.send(req);
    return ext.firstEvent;
  }

  selectEvents(window, mask) {
    const req = Buffer.alloc(16);
    req[0] = OP.changeWindowAttributes;
    req.writeUInt16LE(4, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(CW_EVENT_MASK, 8);
    req.writeUInt32LE(mask, 12);
    this.send(req);
  }

  // The children of `window`, bottom to top.
  async children(window) {
    const req = Buffer.alloc(8);
    req[0] = OP.queryTree;
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(window, 4);
    const r = await this.send(req, { reply: true });
    const ids = [];
    for (let i = 0; i < r.readUInt16LE(16); i++) {
      ids.push(r.readUInt32LE(32 + 4 * i));
    }
    return ids;
  }

  // Whether the window is mapped; rejects for a window that is gone.
  async isMapped(window) {
    const req = Buffer.alloc(8);
    req[0] = OP.getWindowAttributes;
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(window, 4);
    return (await this.send(req, { reply: true }))[26] !== 0;  // map-state
  }

  // A property's bytes (up to 64 KiB), or null when the window has none.
  async property(window, atom) {
    const req = Buffer.alloc(24);
    req[0] = OP.getProperty;
    req.writeUInt16LE(6, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(atom, 8);
    req.writeUInt32LE(0, 12);  // AnyPropertyType
    req.writeUInt32LE(0, 16);
    req.writeUInt32LE(16384, 20);  // in 4-byte units
    const r = await this.send(req, { reply: true });
    if (r.readUInt32LE(8) === 0) return null;  // no such property
    const length = r.readUInt32LE(16) * (r[1] / 8);
    return r.subarray(32, 32 + length);
  }

  // Makes a top-level window of the root's depth and visual, titled `name`
  // (WM_NAME, Latin-1), and maps it; returns its id. It lasts as long as
  // this connection, or until destroyWindow.
  createWindow(name, { x = 0, y = 0, width = 320, height = 240 } = {}) {
    const id = this._newId();
    const req = Buffer.alloc(32);
    req[0] = OP.createWindow;
    req[1] = 0;  // depth: the parent's
    req.writeUInt16LE(8, 2);
    req.writeUInt32LE(id, 4);
    req.writeUInt32LE(this.root, 8);
    req.writeInt16LE(x, 12);
    req.writeInt16LE(y, 14);
    req.writeUInt16LE(width, 16);
    req.writeUInt16LE(height, 18);
    req.writeUInt16LE(0, 20);  // border
    req.writeUInt16LE(1, 22);  // InputOutput
    req.writeUInt32LE(0, 24);  // visual: the parent's
    req.writeUInt32LE(0, 28);  // no attributes
    this.send(req);
    const WM_NAME = 39;  // predefined atoms
    const STRING = 31;
    const text = Buffer.from(name, 'latin1');
    const property = Buffer.alloc(24 + Math.ceil(text.length / 4) * 4);
    property[0] = OP.changeProperty;
    property[1] = 0;  // Replace
    property.writeUInt16LE(property.length / 4, 2);
    property.writeUInt32LE(id, 4);
    property.writeUInt32LE(WM_NAME, 8);
    property.writeUInt32LE(STRING, 12);
    property[16] = 8;  // format
    property.writeUInt32LE(text.length, 20);
    text.copy(property, 24);
    this.send(property);
    const map = Buffer.alloc(8);
    map[0] = OP.mapWindow;
    map.writeUInt16LE(2, 2);
    map.writeUInt32LE(id, 4);
    this.send(map);
    return id;
  }

  unmapWindow(window) {
    const req = Buffer.alloc(8);
    req[0] = OP.unmapWindow;
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(window, 4);
    this.send(req);
  }

  destroyWindow(window) {
    const req = Buffer.alloc(8);
    req[0] = OP.destroyWindow;
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(window, 4);
    this.send(req);
  }

  // SendEvent with no mask: the event goes to the window's own client.
  sendEvent(window, event, onError) {
    const req = Buffer.alloc(44);
    req[0] = OP.sendEvent;
    req.writeUInt16LE(11, 2);
    req.writeUInt32LE(window, 4);
    event.copy(req, 12);
    this.send(req, { onError });
  }

  close() {
    this._socket.destroy();
  }

  _fail(error) {
    if (this._failure) return;
    this._failure = error;
    this._rejectFailed(error);
    for (const entry of this._pending) {
      if (entry.reply) entry.onError(error);
    }
    this._pending = [];
    this._socket.destroy();
  }

  // Whole messages from the server: errors and replies go to their
  // requests, events to the listener.
  _read(data) {
    const receivedAt = now();
    this._input = Buffer.concat([this._input, data]);
    while (this._input.length >= 32) {
      const size = this._input[0] === 1
        ? 32 + this._input.readUInt32LE(4) * 4 : 32;
      if (this._input.length < size) break;
      const message = this._input.subarray(0, size);
      this._input = this._input.subarray(size);
      if (message[0] > 1) {
        this._onEvent(message, receivedAt);
        continue;
      }
      const sequence = message.readUInt16LE(2);
      // Requests before this one have been done without an error.
      while (this._pending.length > 0 &&
             this._pending[0].sequence !== sequence) {
        this._pending.shift();
      }
      const request = this._pending.shift();
      if (!request) continue;
      if (message[0] === 1) {
        request.resolve(message);
      } else {
        request.onError(new Error(`X error ${message[1]} (value ` +
          `${message.readUInt32LE(4)})`));
      }
    }
  }
}

// Opens a connection to the display (":N") and reads the server's set-up,
// which names the root window.
function connectX(display) {
  const number = /^:(\d+)/.exec(display)[1];
  return new Promise((resolve, reject) => {
    const socket = net.createConnection({ path: `/tmp/.X11-unix/X${number}` });
    const x = new XConnection(socket);
    let setUp = false;
    let input = Buffer.alloc(0);
    socket.on('connect', () => {
      // Byte order 'l', protocol 11.0, no authorisation.
      socket.write(Buffer.from([0x6c, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0]));
    });
    socket.on('error', (error) => {
      if (setUp) x._fail(error);
      else reject(error);
    });
    socket.on('close', () => x._fail(new Error('X connection closed')));
    socket.on('data', (data) => {
      if (setUp) {
        x._read(data);
        return;
      }
      input = Buffer.concat([input, data]);
      if (input.length < 8) return;
      const size = 8 + input.readUInt16LE(6) * 4;
      if (input.length < size) return;
      if (input[0] !== 1) {
        socket.destroy();
        reject(new Error('X connection refused: ' +
          input.toString('latin1', 8, 8 + input[1])));
        return;
      }
      x._idBase = input.readUInt32LE(12);
      x._idMask = input.readUInt32LE(16);
      const vendorLength = input.readUInt16LE(24);
      const formats = input[29];
      x.root = input.readUInt32LE(40 + Math.ceil(vendorLength / 4) * 4 +
        8 * formats);
      setUp = true;
      resolve(x);
      if (input.length > size) x._read(input.subarray(size));
    });
  });
}

module.exports = { connectX, EVENT, MASK, now };
