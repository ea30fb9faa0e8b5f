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
scripts/fetch-runtimes.sh

step "builds: sim, sim-asan, linux-asan, windows and linux (and their prebuilt copies)"
npm run -s build:sim
npm run -s build:sim-asan
npm run -s build:linux-asan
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

step "module: the Windows module's exports, imports and delay-loading; the Linux module's and its GTK chooser's exports, libraries and C library floor"
node --test test/module/

step "e2e: the Windows module in Windows node.exe under Wine"
node --test --test-concurrency=1 test/e2e/

step "linux unit: the portal backend's pure pieces (plain, then ASan/UBSan)"
ctest --preset linux
ctest --preset linux-asan

step "linux fake: the Linux module against our stand-in portal (plain, then ASan/UBSan)"
npm run -s test:linux:fake
npm run -s test:linux:fake:asan

step "docs: every code block of README.md and docs/, and examples/, run on the stand-ins"
npm run -s test:docs

step "linux valgrind: the portal backend, the stand-in portal, zenity and kdialog, GTK chooser, behaviour table and desktop suites under memcheck"
scripts/portal/valgrind-linux.sh

step "linux portal: the Linux module against the real desktop portal on Xvfb"
npm run -s test:linux:portal

step "linux cli: the zenity and kdialog providers against recording stand-ins and the real zenity on Xvfb (plain, then ASan/UBSan)"
npm run -s test:linux:cli
npm run -s test:linux:cli:asan

step "linux gtk: the Linux module's own GTK chooser with the real GTK on Xvfb, and programs that are not it in its place (plain, then ASan/UBSan)"
npm run -s test:linux:gtk
npm run -s test:linux:gtk:asan

step "linux behaviour: one table of settings and results run against every provider (plain, then ASan/UBSan)"
npm run -s test:linux:behaviour
npm run -s test:linux:behaviour:asan

step "linux desktops: desktops whose portal cannot show a dialog, no display, the providers forced, each in a process of its own (plain, then ASan/UBSan)"
npm run -s test:linux:desktops
npm run -s test:linux:desktops:asan

step "runtimes: the binding's suites and the Linux lifecycle under Node.js 16.0.0 and the newest, Bun and Deno"
npm run -s test:runtimes

step "package: npm pack, installed and loaded as a user would"
node --test --test-concurrency=1 test/package/
