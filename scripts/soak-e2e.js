'use strict';
// Runs the end-to-end suite N times in a row and reports, for every test
// that ever failed, how often it failed.
//
//   node scripts/soak-e2e.js [N]     (default 10)

const { spawnSync } = require('node:child_process');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const runs = Number(process.argv[2] || 10);

// Test names from node's TAP output, subtests under their parents.
function outcomes(tap) {
  const results = [];
  const parents = [];
  for (const line of tap.split('\n')) {
    const match = /^( *)(not )?ok \d+ - (.*?)(?: #.*)?$/.exec(line);
    if (!match) continue;
    const depth = match[1].length / 4;
    parents.length = depth;
    const name = [...parents, match[3]].join(' > ');
    // A parent's line comes after its subtests: remember it for none.
    results.push({ name, ok: !match[2] });
    parents[depth] = match[3];
  }
  return results;
}

const failures = new Map();
let failedRuns = 0;
let tests = 0;
for (let run = 1; run <= runs; run += 1) {
  const start = Date.now();
  const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1',
    '--test-reporter=tap', 'test/e2e/'], { cwd: ROOT, encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024 });
  const seen = outcomes(result.stdout);
  const failed = seen.filter((o) => !o.ok);
  tests = Math.max(tests, seen.length);
  for (const { name } of failed) failures.set(name, (failures.get(name) || 0) + 1);
  if (result.status !== 0) failedRuns += 1;
  console.log(`run ${run}/${runs}: ${seen.length - failed.length}/${seen.length}` +
    ` passed, exit ${result.status}, ${((Date.now() - start) / 1000).toFixed(0)} s`);
}
console.log(`\n${runs - failedRuns} of ${runs} runs passed (${tests} tests ` +
  'and subtests each)');
for (const [name, count] of [...failures].sort((a, b) => b[1] - a[1])) {
  console.log(`  failed ${count}/${runs}: ${name}`);
}
process.exitCode = failedRuns === 0 ? 0 : 1;
