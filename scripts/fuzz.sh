#!/usr/bin/env bash
# Builds the sim-fuzz preset and runs the libFuzzer targets of test/fuzz.
#
#   scripts/fuzz.sh short          each target for about 20 s, one after the
#                                  other, on a fresh copy of the seeds; for
#                                  the test suite
#   scripts/fuzz.sh long [seconds] each target for `seconds` (default 3600),
#                                  both at once, on a corpus kept between
#                                  runs
#
# Everything goes under build/fuzz/: the working corpora (short/<target>,
# corpus/<target>), the logs (logs/), and the inputs that crashed, tripped a
# sanitizer or disagreed with a model (crashes/). The seeds in
# test/fuzz/corpus/ are only read. To replay one input:
#   build/sim-fuzz/test/fuzz/<target> build/fuzz/crashes/<file>
#
# Exits non-zero when a target found anything, or did not run to its end.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-}"
case "$mode" in
  short) seconds="${FUZZ_SHORT_SECONDS:-20}" ;;
  long) seconds="${2:-3600}" ;;
  *)
    echo "usage: $0 short | long [seconds]" >&2
    exit 2
    ;;
esac
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "$0: the time must be a whole number of seconds, not '$seconds'" >&2
  exit 2
fi

targets=(fuzz_filters fuzz_conversions)
bin="$root/build/sim-fuzz/test/fuzz"
seeds="$root/test/fuzz/corpus"
out="$root/build/fuzz"

cmake --preset sim-fuzz >/dev/null
cmake --build --preset sim-fuzz --target "${targets[@]}"

mkdir -p "$out/logs" "$out/crashes"
# Leaks are looked for after every input; UBSan stops at its first report,
# so that libFuzzer keeps the input.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The seed folder of a target: fuzz_filters -> corpus/filters.
seed_dir() { echo "$seeds/${1#fuzz_}"; }

# Runs one target on a working corpus for the given time; its output goes to
# the log.
run_target() {
  local target="$1" corpus="$2" log="$3"
  "$bin/$target" "$corpus" \
    -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -dict="$root/test/fuzz/${target#fuzz_}.dict" \
    -artifact_prefix="$out/crashes/$target-" \
    -print_final_stats=1 >"$log" 2>&1
}

# The last status line and the final figures of a run.
summarize() {
  local target="$1" log="$2"
  echo "== $target"
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$log" || true
}

failed=0
report() {
  local target="$1" log="$2" status="$3"
  summarize "$target" "$log"
  if [[ "$status" -ne 0 ]]; then
    failed=1
    echo "$target FAILED (exit $status); the end of $log:"
    tail -n 40 "$log"
  fi
}

if [[ "$mode" == short ]]; then
  for target in "${targets[@]}"; do
    corpus="$out/short/$target"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$(seed_dir "$target")"/* "$corpus"/
    log="$out/logs/$target-short.log"
    echo "running $target for ${seconds}s (log: $log)"
    status=0
    run_target "$target" "$corpus" "$log" || status=$?
    report "$target" "$log" "$status"
  done
else
  pids=()
  for target in "${targets[@]}"; do
    corpus="$out/corpus/$target"
    mkdir -p "$corpus"
    # New seeds join the kept corpus; what it already holds stays.
    cp -n "$(seed_dir "$target")"/* "$corpus"/
    log="$out/logs/$target-long.log"
    echo "running $target for ${seconds}s (log: $log)"
    run_target "$target" "$corpus" "$log" &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    report "${targets[$i]}" "$out/logs/${targets[$i]}-long.log" "$status"
  done
fi

if [[ "$failed" -ne 0 ]]; then
  echo "fuzzing found problems; inputs are under $out/crashes/" >&2
  exit 1
fi
echo "fuzzing found nothing"
