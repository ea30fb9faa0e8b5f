#!/usr/bin/env bash
# The runtimes level: the module under every runtime that loads Node-API
# modules, as scripts/fetch-runtimes.sh installs them (the oldest Node.js
# the package supports, the newest, Bun and Deno). The binding's suites on
# the stand-in (build/sim), then the lifecycle of the Linux module
# (build/linux) with our GTK chooser, zenity and the stand-in portal.
#
# TESSALY_RUNTIMES (names as `scripts/fetch-runtimes.sh --list` gives them)
# and TESSALY_RUNTIME_PROVIDERS (gtk, zenity, portal) narrow it, to chase
# one.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/fetch-runtimes.sh
for module in build/sim/tessaly.node build/linux/tessaly.node; do
  if [ ! -f "$module" ]; then
    echo "test-runtimes: $module is missing: npm run build:sim, build:linux" >&2
    exit 1
  fi
done
node --test --test-concurrency=1 test/runtimes/binding-suites.test.js \
  test/runtimes/lifecycle.test.js
