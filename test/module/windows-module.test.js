'use strict';
// The shape of the Windows module as the linker left it: a PE32+ x86-64 DLL
// exporting exactly the two Node-API entry points, importing Windows system
// libraries only, and taking every Node-API function as a delay-loaded import
// from "node.exe" through our own notification hook.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const modulePath = path.join(root, 'build', 'Release', 'tessaly.node');
const mapPath = path.join(root, 'build', 'windows', 'tessaly.map');

const SYSTEM_LIBRARIES = new Set([
  'kernel32.dll', 'msvcrt.dll', 'ole32.dll', 'shell32.dll', 'user32.dll',
  'advapi32.dll', 'ucrtbase.dll',
]);

function objdump() {
  return execFileSync('x86_64-w64-mingw32-objdump', ['-p', modulePath], {
    encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024,
  });
}

test('the module is a PE32+ x86-64 DLL', () => {
  const dump = objdump();
  assert.match(dump, /file format pei-x86-64/);
  assert.match(dump, /^Magic\s+020b\s+\(PE32\+\)/m);
  assert.match(dump, /^Characteristics .*\n(?:\s+.*\n)*?\s+DLL\b/m);
});

test('it exports exactly the two Node-API entry points', () => {
  const dump = objdump();
  const table = dump.split('[Ordinal/Name Pointer] Table')[1] ??
                dump.split('[Name Pointer/Ordinal] Table')[1];
  const names = [...dump.matchAll(/^\s+\[\s*\d+\]\s+([A-Za-z_][\w@]*)$/gm)]
                    .map((m) => m[1]);
  assert.ok(table, 'no export name table');
  assert.deepEqual(names.sort(),
                   ['napi_register_module_v1',
                    'node_api_module_get_api_version_v1']);
});

test('its ordinary imports are Windows system libraries only', () => {
  const libraries = [...objdump().matchAll(/^\s*DLL Name: (.+)$/gm)]
                        .map((m) => m[1].trim().toLowerCase());
  assert.ok(libraries.length > 0);
  for (const library of libraries) {
    assert.ok(SYSTEM_LIBRARIES.has(library), `imports ${library}`);
  }
  assert.ok(!libraries.includes('node.exe'));
});

test('Node-API comes from node.exe as delay-loaded imports, with our hook',
     () => {
       const map = fs.readFileSync(mapPath, 'utf8');
       assert.match(map, /__DELAY_IMPORT_DESCRIPTOR_libnode_api_delay_a/);
       // The hook is ours, not the runtime library's empty default.
       assert.match(map,
                    /delay_load_hook\.cc\.obj\s*\n\s*0x[0-9a-f]+\s+__pfnDliNotifyHook2/);
       // Every Node-API import slot the module uses comes from the delay-load
       // library; spot-check the calls that every script call makes.
       const slots = [...map.matchAll(
           /^ \.idata\$5\s+0x[0-9a-f]+\s+0x[0-9a-f]+ (\S+)\n\s+0x[0-9a-f]+\s+__imp_(napi_\w+)$/gm)];
       assert.ok(slots.length > 10, 'few Node-API imports found');
       for (const [, owner, name] of slots) {
         assert.match(owner, /^libnode_api_delay\.a\(/, `${name} from ${owner}`);
       }
       const names = new Set(slots.map((m) => m[2]));
       for (const name of ['napi_create_function', 'napi_create_promise',
                           'napi_queue_async_work', 'napi_get_value_string_utf8']) {
         assert.ok(names.has(name), `${name} is not imported`);
       }
       // The delay-load descriptor names its library.
       assert.ok(fs.readFileSync(modulePath).includes(Buffer.from('node.exe\0')));
     });
