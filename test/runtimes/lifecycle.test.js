'use strict';
// The Linux module's lifecycle under each runtime (test/runtimes/runtimes.js)
// with each provider: a script of the runtime's users (fixtures/host.mjs)
// (a) gets the exports and the argument errors, (b) a user's answer and
// Escape, (c) an abort, (d) process.exit() (and Deno.exit()) with dialogs
// open, (e) a Worker that alone uses the module ended with its dialog open,
// by terminate() and by its own exit (Web Workers too where the runtime has
// them), and (f) ends by itself after its last dialog. Each dialog that the
// script's end or abort leaves must be gone, and its program ended.

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { RUNTIMES, ROOT } = require('./runtimes');
const { PROVIDERS } = require('./providers');
const { Host } = require('./host-run');

const MODULE_PATH = path.join(ROOT, process.env.TESSALY_LINUX_MODULE ||
  'build/linux/tessaly.node');
const FUNCTIONS = ['pickDirectories', 'pickDirectory', 'pickFile',
  'pickFiles', 'pickSaveFile', 'showMessageBox'];
// The level runs a subset of the runtimes or providers when asked
// (comma lists of names as runtimes.js and providers.js give them).
const only = (variable, names) => (process.env[variable]
  ? names.filter((name) => process.env[variable].split(',').includes(name))
  : names);
const runtimes = only('TESSALY_RUNTIMES', RUNTIMES.map((r) => r.name))
  .map((name) => RUNTIMES.find((r) => r.name === name));
const providers = only('TESSALY_RUNTIME_PROVIDERS', Object.keys(PROVIDERS));

let scenario = 0;
const title = (what) => `${what} #${++scenario}`;

// Runs `body(host)` with a host under `runtime`; a host that is left
// running when the body fails is killed.
async function withHost(runtime, provider, steps, body) {
  const host = new Host(runtime, { module: MODULE_PATH, steps }, provider.env);
  try {
    return await body(host);
  } finally {
    host.kill();
  }
}

// The calls the host reports open, each as the provider shows it.
async function shownAll(host, provider, count) {
  const dialogs = [];
  for (let i = 0; i < count; i += 1) {
    const { open } = await host.next('open');
    dialogs.push(await provider.shown(open));
  }
  return dialogs;
}

for (const providerName of providers) {
  describe(providerName, () => {
    let provider;
    before(async () => {
      provider = await PROVIDERS[providerName].start();
    });
    after(async () => {
      if (provider) await provider.end();
    });

    for (const runtime of runtimes) {
      const named = (what) => `${runtime.name}, ${providerName}: ${what}`;

      if (providerName === 'portal') {
        test(named('(a) the exports, of the module and the package, and the ' +
          'argument errors'), async () => {
          await withHost(runtime, provider, [{ exports: ROOT }],
            async (host) => {
              const {
                exports, thrown, required, imported, same,
              } = await host.next('exports');
              assert.deepEqual(exports, FUNCTIONS);
              // The package as its users load it: the same functions.
              assert.deepEqual(required, FUNCTIONS);
              assert.deepEqual(imported, FUNCTIONS);
              assert.equal(same, true);
              assert.deepEqual(thrown.map((e) => e && e.name),
                ['Error', 'TypeError', 'TypeError', 'TypeError']);
              assert.deepEqual(await host.endsBy(0),
                { code: 0, signal: null }, host.stderr);
            });
        });
      }

      test(named('(b) a user\'s answer and Escape, (f) then it ends by ' +
        'itself'), async () => {
        const titles = [title('answered'), title('escaped')];
        provider.plan('choose');
        provider.plan('cancel');
        await withHost(runtime, provider,
          titles.map((t) => ({ call: t })), async (host) => {
            for (const [what, value] of [['choose', provider.choice],
              ['cancel', null]]) {
              const [dialog] = await shownAll(host, provider, 1);
              await provider.answer(dialog, what);
              assert.deepEqual(await host.next('settled'),
                { settled: dialog.title, value });
            }
            assert.deepEqual(await host.endsBy(0),
              { code: 0, signal: null }, host.stderr);
          });
      });

      test(named('(c) abort closes the dialog, (f) then it ends by itself'),
        async () => {
          provider.plan('hold');
          await withHost(runtime, provider, [{ abortable: title('aborted') }],
            async (host) => {
              const [dialog] = await shownAll(host, provider, 1);
              host.send('abort');
              const { error } = await host.next('settled');
              assert.deepEqual([error.name, error.code],
                ['AbortError', 'ABORT_ERR']);
              await provider.gone(dialog);
              assert.deepEqual(await host.endsBy(0),
                { code: 0, signal: null }, host.stderr);
            });
        });

      const exits = runtime.kind === 'deno' ? ['process', 'deno']
        : ['process'];
      for (const how of exits) {
        test(named(`(d) ${how === 'deno' ? 'Deno' : 'process'}.exit() with ` +
          'dialogs open closes them'), async () => {
          const titles = [title('exit one'), title('exit two')];
          for (const _ of titles) provider.plan('hold');
          await withHost(runtime, provider,
            [...titles.map((t) => ({ open: t })), { exit: how }],
            async (host) => {
              const dialogs = await shownAll(host, provider, titles.length);
              host.send('exit');
              assert.deepEqual(await host.endsBy(7),
                { code: 7, signal: null }, host.stderr);
              for (const dialog of dialogs) {
                await provider.gone(dialog, { processEnded: true });
              }
            });
        });
      }

      const workers = runtime.webWorkers ? ['node', 'web'] : ['node'];
      for (const kind of workers) {
        for (const end of ['terminate', 'exit']) {
          const by = end === 'terminate' ? 'terminate()'
            : kind === 'web' ? 'its own close() (process.exit() in Bun)'
              : 'its own process.exit()';
          test(named(`(e) a ${kind === 'web' ? 'Web Worker' : 'Worker'} ` +
            `ended by ${by} with its dialog open closes it`), async () => {
            provider.plan('hold');
            await withHost(runtime, provider,
              [{ worker: kind, title: title(`${kind} ${end}`), end }],
              async (host) => {
                const [dialog] = await shownAll(host, provider, 1);
                host.send('end');
                const ended = await host.next(end === 'terminate'
                  ? 'terminated' : 'workerEnded');
                if (kind === 'node') {
                  assert.equal(ended.code, end === 'terminate' ? 1 : 3);
                }
                await provider.gone(dialog);
                assert.deepEqual(await host.endsBy(0),
                  { code: 0, signal: null }, host.stderr);
              });
          });
        }
      }
    }
  });
}
