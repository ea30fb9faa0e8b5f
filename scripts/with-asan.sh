#!/usr/bin/env bash
# Runs a command (the machine's node with the binding tests, or with the
# Linux module's tests) against the sanitized builds: the sim module and the
# Linux module with its test programs. The sanitizer runtimes must be loaded
# before node. The services the Linux tests start (the bus, the stand-in
# portal) are started without them (scripts/portal/portal-session.js).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
asan="$(gcc -print-file-name=libasan.so)"
ubsan="$(gcc -print-file-name=libubsan.so)"
export LD_PRELOAD="$asan:$ubsan"
export TESSALY_SIM_MODULE="$here/build/sim-asan/tessaly.node"
export TESSALY_LINUX_MODULE="$here/build/linux-asan/tessaly.node"
export TESSALY_LINUX_PROGRAMS="build/linux-asan/programs"
# node keeps some allocations until exit on purpose; the suppressions name
# only node's own frames, never ours. LSAN_SUPPRESSIONS names another file of
# them, for the runs that tear environments down (scripts/asan-suites.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
suppressions="${LSAN_SUPPRESSIONS:-$here/test/binding/lsan.supp}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$suppressions:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$@"
