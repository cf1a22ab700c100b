#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in
# build-fuzz/ and runs each on its corpus, one target after the other.
#
# Usage: bash scripts/fuzz.sh [--smoke] [TARGET...]
#   FUZZ_SECONDS=N   seconds per target (default 10)
#   FUZZ_RUNS=N      a number of inputs per target instead of a time
#   --smoke          a few seconds per target (FUZZ_SMOKE_SECONDS, default 3)
#   TARGET...        only these (default: every target), e.g. html_fuzz ini_fuzz
# Examples:
#   bash scripts/fuzz.sh --smoke
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh playlist_fuzz
#   FUZZ_RUNS=10000000 bash scripts/fuzz.sh http_stream_fuzz
#
# The seeds (tests/fuzz/corpus/<target>/) are only read: each target works on
# a copy in build-fuzz/corpus/<target>/, which keeps what it learnt for the
# next run. Saved findings (tests/fuzz/regressions/<target>/) are replayed
# first. What a run finds lands in build-fuzz/findings/<target>/, its log in
# build-fuzz/logs/<target>.log. Exits 1 when any target found a crash, a
# leak, a timeout or ran out of memory.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-10}
runs=${FUZZ_RUNS:-}
targets=()
for arg in "$@"; do
  case "$arg" in
    --smoke) seconds=${FUZZ_SMOKE_SECONDS:-3}; runs= ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) targets+=("$arg") ;;
  esac
done

# The longest input worth trying, by target: a little more than what the
# parser looks at, so that the fuzzer does not spend its time on bulk. A
# kilobyte of requests to the demo service is a sign-in and a handful of
# requests after it; longer series only repeat them, ever more slowly.
declare -A max_len=(
  [id3v2_fuzz]=16384 [mpeg_fuzz]=12288 [mpeg_cut_fuzz]=8192 [playlist_fuzz]=4096
  [asx_fuzz]=8192 [station_playlist_fuzz]=8192 [html_fuzz]=8192 [ini_fuzz]=4096
  [icy_fuzz]=4096 [http_stream_fuzz]=16384 [demo_request_fuzz]=1024 [mp3gain_output_fuzz]=4096
)
all=(id3v2_fuzz mpeg_fuzz mpeg_cut_fuzz playlist_fuzz asx_fuzz station_playlist_fuzz html_fuzz ini_fuzz
  icy_fuzz http_stream_fuzz demo_request_fuzz mp3gain_output_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${all[@]}")
fi
for target in "${targets[@]}"; do
  if [ -z "${max_len[$target]:-}" ]; then
    echo "unknown target $target (known: ${all[*]})" >&2
    exit 2
  fi
done

build=build-fuzz
if ! grep -qs '^WC_BUILD_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWC_BUILD_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
# One job: the machine is shared.
cmake --build "$build" -j1 --target "${targets[@]}"

# UBSan reports are findings, not warnings; leaks are looked for after each
# input by libFuzzer itself. A smaller quarantine, and freed memory given
# back, keep a run of millions of inputs well below the memory limit.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# No stack is kept for each allocation: the store of them grows with every
# new path through the code, and over millions of inputs a run slowed to a
# third and took hundreds of megabytes more. A finding still shows where it
# happened; to see where its memory came from, replay it with
# ASAN_OPTIONS=malloc_context_size=30 build-fuzz/fuzz/<target> <finding>.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64:allocator_release_to_os_interval_ms=1000:malloc_context_size=0}

# The targets that read files write each input to a temporary folder first
# (and the saves they test sync it to disk): in memory that costs little.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

found=0
summary=()
for target in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$target
  work=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  cp -n "$seeds"/* "$work"/ 2>/dev/null || true

  # No input of a few kilobytes needs half a gigabyte at once: a header
  # value that sizes a buffer is found as soon as it asks for that much.
  args=(-max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1
    -artifact_prefix="$findings/")
  if [ -f "tests/fuzz/dict/$target.dict" ]; then
    args+=(-dict="tests/fuzz/dict/$target.dict")
  fi
  if [ -n "$runs" ]; then
    args+=(-runs="$runs")
  else
    args+=(-max_total_time="$seconds")
  fi
  dirs=("$work")
  if [ -d "tests/fuzz/regressions/$target" ]; then
    dirs+=("tests/fuzz/regressions/$target") # read, never written: new inputs go to the first folder
  fi

  echo "== $target: ${args[*]} ${dirs[*]}"
  status=0
  "$build/fuzz/$target" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status=$?

  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ -z "$execs" ]; then # a crash before the final statistics: the last status line
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")
    speed=$(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$last")
  fi
  inputs=$(find "$work" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    found=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    kind=$(grep -oE '(ERROR|SUMMARY): (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): [a-zA-Z -]+' \
      "$log" | head -1 | sed -E 's/^(ERROR|SUMMARY): //; s/ +$//')
    result="FOUND ${kind:-exit $status} ${artifact:+($artifact)} see $log"
  fi
  summary+=("$(printf '%-22s %10s execs %7s exec/s %6s inputs  %s' "$target" "${execs:-?}" "${speed:-?}" "$inputs" "$result")")
  echo "${summary[-1]}"
done

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$found"
