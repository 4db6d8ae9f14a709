#!/usr/bin/env bash
# Replays the regression decks of tests/decks/regression through both deck
# fuzz targets, then runs them and the cell doors' target (CIF and --cell
# text, seeds in fuzz/cell_corpus) for a bounded time, side by side, from
# the seed decks (fuzz/corpus and examples/silicon.deck) plus whatever an
# earlier run in the same work directory found. The regression decks are no seeds: the
# largest of them writes a report of 15 MB, and mutations of it would cut
# the rate of executions by five.
#
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET] [WORK_DIR]
#
# BUILD_DIR is a build configured with clang++ and -DCELLAN_FUZZ=ON. A run
# longer than one second, a crash, a sanitizer report or a failed check
# stops a target; the input that did it is left in WORK_DIR/artifacts and
# the script exits with status 1.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET] [WORK_DIR]}"
seconds="${2:-60}"
work="${3:-$(mktemp -d "${TMPDIR:-/tmp}/cellan-fuzz-XXXXXX")}"
mkdir -p "$work/artifacts"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

for target in deck_reader whole_run; do
  binary="$build/fuzz/fuzz_$target"
  if [ ! -x "$binary" ]; then
    echo "run_fuzzers: $binary is missing (build with -DCELLAN_FUZZ=ON)" >&2
    exit 1
  fi
  # One execution each (the leak check at exit still runs), so the times shown are those of a run.
  # The largest of these decks takes about half a second in this build; the
  # replay looks for crashes and sanitizer reports, so a slower machine gets
  # room here, while the fuzzing below keeps its one-second limit.
  if ! "$binary" -timeout=5 -rss_limit_mb=2048 -detect_leaks=0 "$here"/../tests/decks/regression/*.deck \
      >"$work/$target-regression.log" 2>&1; then
    echo "run_fuzzers: $target fails on a regression deck:" >&2
    grep -E 'ERROR|SUMMARY|cellan fuzz|check failed|timeout|Running' "$work/$target-regression.log" | head -20 >&2
    exit 1
  fi
  echo "run_fuzzers: $target: the regression decks pass ($(grep -o 'Executed [^ ]* in [0-9]* ms' \
    "$work/$target-regression.log" | sed 's|Executed .*/||' | tr '\n' ' '))"
done

pids=()
for target in deck_reader whole_run cell_door; do
  binary="$build/fuzz/fuzz_$target"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  # The cell doors' inputs are CIFs ('C' first) and cell texts ('L' first).
  if [ "$target" = cell_door ]; then
    cp -n "$here"/cell_corpus/* "$corpus/" 2>/dev/null || true
    dictionary=()
  else
    cp -n "$here"/corpus/*.deck "$here/../examples/silicon.deck" "$corpus/" 2>/dev/null || true
    dictionary=(-dict="$here/deck.dict")
  fi
  "$binary" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=4096 \
    "${dictionary[@]}" -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1 \
    "$corpus" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for target in deck_reader whole_run cell_door; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "run_fuzzers: $target stopped on a failing input:" >&2
    grep -E 'ERROR|SUMMARY|cellan fuzz|check failed|Test unit written|timeout' "$work/$target.log" | head -20 >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log" | tail -1)
  echo "run_fuzzers: $target: ${runs:-?} executions in ${seconds} s, corpus $(ls "$work/corpus-$target" | wc -l) inputs"
  i=$((i + 1))
done
echo "run_fuzzers: logs, corpora and artifacts in $work"
exit $status
