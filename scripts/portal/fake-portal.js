'use strict';
// The test side of our stand-in portal (test/linux/fake-portal): starts it
// on a session's bus, sends it commands and hands out the events it reports,
// each awaited as it comes.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { ROOT } = require('./portal-session');
const { GUARD_MS } = require('../guard');

const FAKE_PORTAL = path.join(ROOT, 'build', 'linux', 'programs',
  'fake_portal');

class FakePortal {
  constructor(child) {
    this._child = child;
    this._queues = new Map();  // event name -> events not yet taken
    this._waiters = new Map();  // event name -> resolvers
    this._ended = new Promise((resolve) => child.once('exit', resolve));
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const event = JSON.parse(line);
      const waiters = this._waiters.get(event.event) || [];
      if (waiters.length > 0) {
        waiters.shift()(event);
      } else {
        if (!this._queues.has(event.event)) this._queues.set(event.event, []);
        this._queues.get(event.event).push(event);
      }
    });
  }

  static async start(session) {
    if (!fs.existsSync(FAKE_PORTAL)) {
      throw new Error(`${FAKE_PORTAL} is missing: npm run build:linux`);
    }
    const child = spawn(FAKE_PORTAL, [], { env: session.serviceEnv,
      stdio: ['pipe', 'pipe', 'inherit'] });
    const portal = new FakePortal(child);
    await portal.next('ready');
    return portal;
  }

  // The next event of a kind: one already reported, or the next to come.
  // The deadline only guards against a hang. An abort of `signal` withdraws
  // the wait (rejecting with its reason), so that the event goes to the
  // next wait for it.
  next(name, { timeoutMs = GUARD_MS, signal } = {}) {
    const queued = this._queues.get(name);
    if (queued && queued.length > 0) return Promise.resolve(queued.shift());
    return new Promise((resolve, reject) => {
      const withdraw = (error) => {
        clearTimeout(timer);
        signal?.removeEventListener('abort', onAbort);
        const waiters = this._waiters.get(name);
        waiters.splice(waiters.indexOf(settle), 1);
        reject(error);
      };
      const onAbort = () => withdraw(signal.reason);
      const timer = setTimeout(() => withdraw(new Error(
        `the stand-in portal reported no ${name} event within ` +
        `${timeoutMs} ms`)), timeoutMs);
      const settle = (event) => {
        clearTimeout(timer);
        signal?.removeEventListener('abort', onAbort);
        resolve(event);
      };
      if (!this._waiters.has(name)) this._waiters.set(name, []);
      this._waiters.get(name).push(settle);
      if (signal?.aborted) onAbort();
      else signal?.addEventListener('abort', onAbort);
    });
  }

  // The call event of the dialog that `promise` (its script call) shows.
  // A call that settles with the chain's "No file dialog could be shown"
  // never reaches the portal: the wait then fails at once with that
  // message, instead of waiting for an event that cannot come. (A call that
  // settles otherwise first, say on the portal's refusal, is reported
  // still: the portal reports each call before it answers it.)
  async callOf(promise) {
    const passedOver = new AbortController();
    promise.catch((error) => {
      if (/^No file dialog could be shown/.test(error?.message)) {
        passedOver.abort(new Error('the call did not reach the stand-in ' +
          `portal: ${error.message}`));
      }
    });
    return this.next('call', { signal: passedOver.signal });
  }

  // Events of a kind already reported and not yet taken.
  pending(name) {
    return [...(this._queues.get(name) || [])];
  }

  send(...fields) {
    this._child.stdin.write(`${fields.join('\t')}\n`);
  }

  // How to answer the next call (see fake_portal.cc).
  plan(kind, ...args) {
    this.send('plan', kind, ...args);
  }

  respond(handle, code, ...uris) {
    this.send('respond', handle, code, ...uris);
  }

  // A Response whose results are `results`: { key: [signature, value] },
  // each value as JSON (an array for a D-Bus array or struct), written as
  // the signature says, so that results of the wrong type can be sent too.
  respondWith(handle, code, results) {
    const fields = [];
    const flatten = (value) => {
      if (Array.isArray(value)) {
        fields.push(`#${value.length}`);
        value.forEach(flatten);
        return;
      }
      const text = String(value);
      if (/[\t\n]/.test(text)) throw new Error(`a tab or line break: ${text}`);
      fields.push(`=${text}`);
    };
    for (const [key, [signature, value]] of Object.entries(results)) {
      fields.push(key, signature);
      flatten(value);
    }
    this.send('respond-with', handle, code, ...fields);
  }

  respondRaw(handle, kind) {
    this.send('respond-raw', handle, kind);
  }

  // A Response from another peer on the bus, addressed to `destination`
  // (a unique name) or, with null, to everyone; resolves once the bus has
  // passed it on.
  forge(destination, handle, code, ...uris) {
    if (destination === null) {
      this.send('forge-broadcast', handle, code, ...uris);
    } else {
      this.send('forge-to', destination, handle, code, ...uris);
    }
    return this.next('forged');
  }

  async end() {
    if (this._child.exitCode === null && this._child.signalCode === null) {
      this._child.kill('SIGKILL');
    }
    await this._ended;
  }
}

module.exports = { FakePortal };
