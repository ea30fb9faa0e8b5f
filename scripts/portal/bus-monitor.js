'use strict';
// Watches every message on a private session bus (dbus-monitor, which the
// bus lets a connection of its own user become), so that a test can tell
// what the bus was asked and answered: a StartServiceByName, the portal's
// Response, an error. The messages come in the bus's own order; a marker
// sent through the bus and seen here means every message the bus had
// passed on before it has been seen too.

const { spawn, execFile } = require('node:child_process');
const readline = require('node:readline');
const { GUARD_MS } = require('../guard');

// A message's first line:
// "method call time=... sender=:1.2 -> destination=org.freedesktop.DBus
//  serial=4 path=/org/freedesktop/DBus; interface=...; member=..."
const HEADER = new RegExp('^(signal|method call|method return|error) ' +
  'time=\\S+ sender=(\\S+) -> destination=(\\(null destination\\)|\\S+) ' +
  '(.*)$');

function readHeader(match) {
  const [, type, sender, destination, rest] = match;
  const message = { type, sender, destination, args: [] };
  for (const field of rest.split(/;? /)) {
    const at = field.indexOf('=');
    if (at > 0) message[field.slice(0, at)] = field.slice(at + 1);
  }
  return message;
}

// An argument line's value: a string's text or a number's value, else the
// line as dbus-monitor wrote it.
function readArgument(line) {
  const text = line.trim();
  const string = text.match(/^string "(.*)"$/);
  if (string) return string[1];
  const number = text.match(/^u?int\d+ (\d+)$/);
  if (number) return Number(number[1]);
  return text;
}

class BusMonitor {
  constructor(session, child) {
    this._address = session.address;
    this._env = session.serviceEnv;
    this._child = child;
    this._markers = 0;
    this._changed = new Set();
    this._ended = new Promise((resolve) => child.once('exit', resolve));
    // Every message seen, in order: { type, sender, destination, serial,
    // reply_serial, path, interface, member, error_name, args }.
    this.messages = [];
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const header = line.match(HEADER);
      if (header) {
        this.messages.push(readHeader(header));
      } else if (this.messages.length > 0 && /^\s/.test(line)) {
        this.messages[this.messages.length - 1].args.push(readArgument(line));
      }
      for (const check of [...this._changed]) check();
    });
  }

  // Starts watching the session's bus; resolves once it does.
  static async start(session) {
    const child = spawn('dbus-monitor', ['--address', session.address],
      { env: session.serviceEnv, stdio: ['ignore', 'pipe', 'inherit'] });
    const monitor = new BusMonitor(session, child);
    try {
      // Becoming a monitor, its connection loses its unique name: from then
      // on every message is seen.
      await monitor.waitFor('its own connection become a monitor', (m) =>
        m.member === 'NameLost' && m.sender === 'org.freedesktop.DBus' &&
        m.args[0] === m.destination);
    } catch (error) {
      await monitor.end();
      throw error;
    }
    return monitor;
  }

  // The first message `test` accepts, once it has been seen. The deadline
  // only guards against a hang.
  waitFor(what, test, { timeoutMs = GUARD_MS } = {}) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const found = this.messages.find(test);
        if (found) finish(null, found);
      };
      const finish = (error, found) => {
        this._changed.delete(check);
        clearTimeout(timer);
        if (error) reject(error);
        else resolve(found);
      };
      const timer = setTimeout(() => finish(new Error(
        `the bus monitor saw no ${what} within ${timeoutMs} ms`)), timeoutMs);
      this._changed.add(check);
      check();
    });
  }

  // Sends a signal of its own through the bus and waits until it is seen:
  // from then on, everything the bus passed on before it is in `messages`.
  async marker() {
    const token = `marker-${++this._markers}`;
    await new Promise((resolve, reject) => execFile('dbus-send',
      [`--bus=${this._address}`, '--type=signal', '/org/tessaly/Test',
        'org.tessaly.Test.Marker', `string:${token}`], { env: this._env },
      (error) => (error ? reject(error) : resolve())));
    await this.waitFor(`marker ${token}`, (m) => m.member === 'Marker' &&
      m.args[0] === token);
  }

  // The calls of `member` on the bus, and the answer each got so far (null
  // while it has none).
  calls(member) {
    return this.messages.filter((m) => m.type === 'method call' &&
      m.member === member).map((call) => ({ call, answer: this.messages.find(
      (m) => (m.type === 'method return' || m.type === 'error') &&
        m.destination === call.sender &&
        m.reply_serial === call.serial) ?? null }));
  }

  async end() {
    if (this._child.exitCode === null && this._child.signalCode === null) {
      this._child.kill('SIGKILL');
    }
    await this._ended;
  }
}

module.exports = { BusMonitor };
