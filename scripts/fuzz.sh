#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in
# build-fuzz/ and runs each on its corpus, one target after the other.
#
# Usage: bash scripts/fuzz.sh [--smoke] [--keep] [TARGET...]
#   FUZZ_SECONDS=N   seconds per target (default 10)
#   FUZZ_RUNS=N      a number of inputs per target instead of a time
#   --smoke          a few seconds per target (FUZZ_SMOKE_SECONDS, default 3)
#   --keep           merge what the run learnt into the kept corpus
#   FUZZ_BUILD=0     run the programs as they are built, without building
#   TARGET...        only these (default: every target), e.g. html_fuzz ini_fuzz
# Examples:
#   bash scripts/fuzz.sh --smoke
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh --keep playlist_fuzz
#   FUZZ_RUNS=10000000 bash scripts/fuzz.sh --keep http_stream_fuzz
#
# Each target starts from its seeds (tests/fuzz/corpus/<target>/, written by
# hand) and its kept corpus (tests/fuzz/kept/<target>/, what earlier runs
# learnt, minimised), both only read: it works on a copy in
# build-fuzz/corpus/<target>/, which also keeps what it learnt on this
# machine for the next run. Saved findings (tests/fuzz/regressions/<target>/)
# are replayed first. With --keep the kept corpus is made again afterwards
# (-merge=1): the inputs of the kept corpus and of the run that reach code the
# seeds do not, as few as give the same coverage. Commit it together with the
# run's line of the ledger.
#
# The ledger tests/fuzz/RUNS.tsv gets one line per target and run, written
# here and nowhere else: the start (UTC), the target, the inputs libFuzzer
# ran (its final statistics, or its last status line after a finding), the
# seconds the run took, the size of the kept corpus before and after (the
# same without --keep) and the findings (0 or 1: libFuzzer stops at the
# first). A line whose date names a stop instead was entered once from that
# stop's report, from before the ledger existed.
#
# What a run finds lands in build-fuzz/findings/<target>/, its log in
# build-fuzz/logs/<target>.log. Exits 1 when any target found a crash, a
# leak, a timeout or ran out of memory.
set -euo pipefail
# Read whole before it runs: bash reads a script as it goes, and a run of
# hours would otherwise take up the lines of a script edited meanwhile.
{
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-10}
runs=${FUZZ_RUNS:-}
keep=0
targets=()
for arg in "$@"; do
  case "$arg" in
    --smoke) seconds=${FUZZ_SMOKE_SECONDS:-3}; runs= ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,37p' "$0"; exit 0 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) targets+=("$arg") ;;
  esac
done

# The longest input worth trying, by target: a little more than what the
# parser looks at, so that the fuzzer does not spend its time on bulk. A
# kilobyte of requests to the demo service is a sign-in and a handful of
# requests after it; longer series only repeat them, ever more slowly. A web
# page's tags, attributes and references all fit into 4 KB; a list file's
# lines are left out beyond 4 KB, so a playlist needs that much.
declare -A max_len=(
  [id3v2_fuzz]=16384 [mpeg_fuzz]=12288 [mpeg_cut_fuzz]=8192 [playlist_fuzz]=4096
  [asx_fuzz]=8192 [station_playlist_fuzz]=8192 [html_fuzz]=4096 [ini_fuzz]=4096
  [icy_fuzz]=4096 [http_stream_fuzz]=16384 [http_stream_socket_fuzz]=16384 [demo_request_fuzz]=1024
  [device_info_fuzz]=4096 [mp3gain_output_fuzz]=4096 [script_fuzz]=4096 [update_lists_fuzz]=2048
)
all=(id3v2_fuzz mpeg_fuzz mpeg_cut_fuzz playlist_fuzz asx_fuzz station_playlist_fuzz html_fuzz ini_fuzz
  icy_fuzz http_stream_fuzz http_stream_socket_fuzz demo_request_fuzz device_info_fuzz mp3gain_output_fuzz
  script_fuzz update_lists_fuzz)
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
if [ "${FUZZ_BUILD:-1}" != 0 ]; then
  if ! grep -qs '^WC_BUILD_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWC_BUILD_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  fi
  # One job: the machine is shared.
  cmake --build "$build" -j1 --target "${targets[@]}"
fi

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

ledger=tests/fuzz/RUNS.tsv
if [ ! -s "$ledger" ]; then
  printf 'date\ttarget\tinputs\tseconds\tcorpus_before\tcorpus_after\tfindings\n' >"$ledger"
fi
count_files() { if [ -d "$1" ]; then find "$1" -type f ! -name '.*' | wc -l; else echo 0; fi; }

found=0
summary=()
for target in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$target
  kept=tests/fuzz/kept/$target
  work=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  cp -n "$kept"/* "$work"/ 2>/dev/null || true
  kept_before=$(count_files "$kept")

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
  # The saved findings are tried once each first, apart from the corpus: as
  # seeds, a long reproducer would set the length the run starts from.
  regressions=tests/fuzz/regressions/$target
  if [ -n "$(ls -A "$regressions" 2>/dev/null)" ]; then
    replay=0
    "$build/fuzz/$target" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 "$regressions"/* \
      >"$log.regressions" 2>&1 || replay=$?
    if [ "$replay" -ne 0 ]; then
      found=1
      summary+=("$(printf '%-22s a saved finding fails again, see %s; not run' "$target" "$log.regressions")")
      echo "${summary[-1]}"
      continue
    fi
  fi
  dirs=("$work")

  echo "== $target: ${args[*]} ${dirs[*]}"
  artifacts_before=$(count_files "$findings")
  started=$(date -u +%Y-%m-%dT%H:%M:%SZ)
  start_seconds=$(date +%s)
  status=0
  "$build/fuzz/$target" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status=$?
  took=$(($(date +%s) - start_seconds))

  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ -z "$execs" ]; then # a crash before the final statistics: the last status line
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")
    speed=$(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$last")
  fi
  new_findings=$(($(count_files "$findings") - artifacts_before))
  # 72: the fuzzer was interrupted (SIGINT) and stopped with its statistics.
  if [ "$status" -eq 0 ] || { [ "$status" -eq 72 ] && [ "$new_findings" -eq 0 ]; }; then
    result=ok
  else
    found=1
    [ "$new_findings" -gt 0 ] || new_findings=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    kind=$(grep -oE '(ERROR|SUMMARY): (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): [a-zA-Z -]+' \
      "$log" | head -1 | sed -E 's/^(ERROR|SUMMARY): //; s/ +$//')
    result="FOUND ${kind:-exit $status} ${artifact:+($artifact)} see $log"
  fi

  if [ "$keep" -eq 1 ]; then
    # The seeds go first, so only what reaches further than they do is
    # kept; the old kept inputs compete with the new ones and drop out
    # when these cover the same.
    merged=$(mktemp -d)
    cp "$seeds"/* "$merged"/ 2>/dev/null || true
    mkdir -p "$kept"
    merge_status=0
    "$build/fuzz/$target" -merge=1 -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=512 "$merged" "$kept" "$work" >"$log.merge" 2>&1 || merge_status=$?
    if [ "$merge_status" -eq 0 ]; then
      for seed in "$seeds"/*; do
        rm -f "$merged/$(basename "$seed")"
      done
      rm -f "$kept"/*
      cp "$merged"/* "$kept"/ 2>/dev/null || true
    else
      echo "merge into $kept failed (see $log.merge); the kept corpus is as it was" >&2
      found=1
    fi
    rm -rf "$merged"
  fi
  kept_after=$(count_files "$kept")

  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$started" "$target" "${execs:-0}" "$took" "$kept_before" "$kept_after" \
    "$new_findings" >>"$ledger"
  summary+=("$(printf '%-22s %10s execs %7s exec/s %6s kept  %s' "$target" "${execs:-?}" "${speed:-?}" "$kept_after" \
    "$result")")
  echo "${summary[-1]}"
done

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$found"
}
