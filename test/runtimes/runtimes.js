'use strict';
// The runtimes the runtimes level loads the module in, as
// scripts/fetch-runtimes.sh installs them, and how each runs a script.

const { execFileSync } = require('node:child_process');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');
const FETCH = path.join(ROOT, 'scripts', 'fetch-runtimes.sh');

// Names as the fetch script gives them: "node-16.0.0", "bun-1.5.0", ...
const RUNTIMES = execFileSync(FETCH, ['--list'], { encoding: 'utf8' })
  .trim().split('\n').map((line) => {
    const [name, exe] = line.split(' ');
    const [kind, version] = name.split('-');
    return {
      name, exe, kind, version,
      // Web Workers: Bun's and Deno's, not Node's.
      webWorkers: kind !== 'node',
      // The arguments that run a script: Deno asks for its permissions
      // (loading a native module is all of them).
      args: (script, ...rest) => (kind === 'deno'
        ? ['run', '--allow-all', script, ...rest] : [script, ...rest]),
    };
  });

module.exports = { RUNTIMES, ROOT };
