#!/usr/bin/env bash
# Every test level, from a fresh clone on a Debian 12 x86-64 machine: installs
# what is missing (Debian packages, npm packages, the Windows node.exe),
# builds the three presets and runs the levels in order. Any failure stops
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n==== %s\n' "$*"; }

step "set-up"
scripts/setup-system.sh
npm ci --no-audit --no-fund
scripts/fetch-node-win.sh

step "builds: sim, sim-asan, windows (and the prebuilt copy)"
npm run -s build:sim
npm run -s build:sim-asan
npm run -s build:prebuilt

step "unit: the backend on the stand-in (plain, then ASan/UBSan)"
ctest --preset sim
ctest --preset sim-asan

step "binding: the script functions on the stand-in (plain, then ASan/UBSan)"
npm run -s test:binding
npm run -s test:binding:asan

step "valgrind: unit and binding suites under memcheck"
scripts/valgrind-suites.sh

step "fuzz: a short run of each target"
scripts/fuzz.sh short

step "module: the Windows module's exports, imports and delay-loading"
node --test test/module/

step "e2e: the Windows module in Windows node.exe under Wine"
node --test --test-concurrency=1 test/e2e/

step "package: npm pack, installed and loaded as a user would"
node --test --test-concurrency=1 test/package/
