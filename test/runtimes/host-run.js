'use strict';
// Runs fixtures/host.mjs under a runtime: its reports awaited one at a
// time, lines sent to its input, and its end.

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { guarded } = require('../../scripts/guard');

const HOST = path.join(__dirname, 'fixtures', 'host.mjs');

class Host {
  constructor(runtime, config, env) {
    this.child = spawn(runtime.exe, runtime.args(HOST, JSON.stringify(config)),
      { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.child.stderr.on('data', (data) => { this.stderr += data; });
    this.reports = [];
    this.waiting = [];
    // 'close': the last reports may still be on their way at 'exit'.
    this.exited = new Promise((resolve) => this.child.once('close',
      (code, signal) => resolve({ code, signal })));
    readline.createInterface({ input: this.child.stdout }).on('line',
      (line) => {
        this.reports.push(JSON.parse(line));
        this._settle();
      });
    this.exited.then(() => {
      this.ended = true;
      this._settle();
    });
  }

  _settle() {
    while (this.waiting.length > 0 &&
           (this.reports.length > 0 || this.ended)) {
      const { resolve, reject } = this.waiting.shift();
      if (this.reports.length > 0) {
        resolve(this.reports.shift());
      } else {
        reject(new Error(`the host ended: ${this.stderr}`));
      }
    }
  }

  // The next report, which must have the field `key`.
  async next(key) {
    const report = await guarded(`the host to report ${key}`,
      new Promise((resolve, reject) => {
        this.waiting.push({ resolve, reject });
        this._settle();
      }));
    if (!(key in report)) {
      throw new Error(`expected ${key}, the host reported ` +
        `${JSON.stringify(report)}: ${this.stderr}`);
    }
    return report;
  }

  send(line) {
    this.child.stdin.write(`${line}\n`);
  }

  // Ends the input: the host is to end by itself, with `code`.
  async endsBy(code) {
    this.child.stdin.end();
    if (code === 0) await this.next('done');
    return guarded('the host to end', this.exited);
  }

  kill() {
    this.child.kill('SIGKILL');
  }
}

module.exports = { Host };
