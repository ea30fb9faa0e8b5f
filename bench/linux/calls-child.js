'use strict';
// A process of its own for the chain benchmarks, so that what the chain
// learns of its providers (one found unable is passed over for the life of
// the process) starts afresh with it. For each title that comes on its
// input, one pickFile call: a line when it began and a line when it
// settled, with its outcome, each time on the machine's monotonic clock
// (which the driver shares), in ms.
//
//   node calls-child.js MODULE

const readline = require('node:readline');

const tessaly = require(process.argv[2]);
const clock = () => Number(process.hrtime.bigint()) / 1e6;
const say = (line) => process.stdout.write(`${JSON.stringify(line)}\n`);

readline.createInterface({ input: process.stdin }).on('line', (title) => {
  const began = clock();
  const promise = tessaly.pickFile([], undefined, title);
  say({ began });
  promise.then((value) => say({ settled: clock(), value }),
    (error) => say({ settled: clock(), error: error.message }));
});
