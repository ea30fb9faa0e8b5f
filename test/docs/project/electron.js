'use strict';
// A stand-in for the parts of Electron's main-process API that the docs'
// examples use: `app.whenReady()` and a `BrowserWindow` whose native handle
// is a window of the Windows stand-in (or none, 0, on the Linux module).

const binding = require(process.env.TESSALY_DOCS_MODULE);

const app = {
  whenReady: () => Promise.resolve(),
  quit: () => {},
};

class BrowserWindow {
  constructor() {
    this.handle = binding.__sim ? binding.__sim.createWindow() : 0n;
  }

  getNativeWindowHandle() {
    const buffer = Buffer.alloc(8);
    buffer.writeBigUInt64LE(BigInt(this.handle));
    return buffer;
  }
}

module.exports = { app, BrowserWindow };
