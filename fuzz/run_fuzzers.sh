#!/usr/bin/env bash
# Replays the regression decks of tests/decks/regression through the fuzz
# targets that run decks, then runs every target for a bounded time, side
# by side, from its seeds plus whatever an earlier run in the same work
# directory found:
#   deck_reader, whole_run  a deck file: fuzz/corpus and examples/silicon.deck
#   analyse                 the library call: fuzz/corpus_analyse (options,
#                           answers and a deck, see analyse_fuzz.cpp)
#   command_line            the arguments: fuzz/corpus_command_line
#   cell_door               a CIF ('C' first) or a --cell text ('L' first):
#                           fuzz/cell_corpus
#   lattice_answer          a centring byte and twelve doubles, a cell and
#                           its errors: fuzz/corpus_lattice
# The regression decks are no seeds: the largest of them writes a report of
# 15 MB, and mutations of it would cut the rate of executions by five. The
# library call's target gets them behind an options byte and two answers
# that ask for the notes, the summary, its values and the second run.
#
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET] [WORK_DIR]
#
# BUILD_DIR is a build configured with clang++ and -DCELLAN_FUZZ=ON. A run
# longer than its limit (one second; three for the library call, whose
# largest JSON summary, 23 MB, takes about one second to write and judge in
# this build), a crash, a sanitizer report or a failed check stops a target;
# the input that did it is left in WORK_DIR/artifacts and the script exits
# with status 1.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET] [WORK_DIR]}"
seconds="${2:-60}"
work="${3:-$(mktemp -d "${TMPDIR:-/tmp}/cellan-fuzz-XXXXXX")}"
mkdir -p "$work/artifacts"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

targets=(deck_reader whole_run analyse command_line cell_door lattice_answer)
regression=("$here"/../tests/decks/regression/*.deck)

# The regression decks as the library call's inputs: notes, summary, the
# second run and the summary's values (options byte 0x17), and two answers.
mkdir -p "$work/regression-analyse"
for deck in "${regression[@]}"; do
  { printf '\027regression.deck\000regression.report\000'; cat "$deck"; } >"$work/regression-analyse/$(basename "$deck")"
done

# The inputs of a target, by kind, into the array `inputs`.
regressionInputs() {
  case "$1" in
    deck_reader | whole_run) inputs=("${regression[@]}") ;;
    analyse) inputs=("$work"/regression-analyse/*) ;;
    command_line | cell_door | lattice_answer) inputs=() ;;
  esac
}
seedInputs() {
  case "$1" in
    deck_reader | whole_run) inputs=("$here"/corpus/*.deck "$here/../examples/silicon.deck") ;;
    analyse) inputs=("$here"/corpus_analyse/*) ;;
    command_line) inputs=("$here"/corpus_command_line/*) ;;
    cell_door) inputs=("$here"/cell_corpus/*) ;;
    lattice_answer) inputs=("$here"/corpus_lattice/*) ;;
  esac
}
dictionaryOf() { [ "$1" = command_line ] && echo "$here/command_line.dict" || echo "$here/deck.dict"; }
timeLimitOf() { [ "$1" = analyse ] && echo 3 || echo 1; }

for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  if [ ! -x "$binary" ]; then
    echo "run_fuzzers: $binary is missing (build with -DCELLAN_FUZZ=ON)" >&2
    exit 1
  fi
  regressionInputs "$target"
  [ ${#inputs[@]} -gt 0 ] || continue
  # One execution each (the leak check at exit still runs), so the times shown are those of a run.
  # The largest of these decks takes about half a second in this build (about
  # one for the library call with its summary, its second run and the
  # summary written again from its values; up to three on a loaded machine);
  # the replay looks for crashes and sanitizer reports, so a slower machine
  # gets room here, while the fuzzing below keeps its limits.
  if ! "$binary" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 "${inputs[@]}" \
      >"$work/$target-regression.log" 2>&1; then
    echo "run_fuzzers: $target fails on a regression deck:" >&2
    grep -E 'ERROR|SUMMARY|cellan fuzz|check failed|timeout|Running' "$work/$target-regression.log" | head -20 >&2
    exit 1
  fi
  echo "run_fuzzers: $target: the regression decks pass ($(grep -o 'Executed [^ ]* in [0-9]* ms' \
    "$work/$target-regression.log" | sed 's|Executed .*/||' | tr '\n' ' '))"
done

pids=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  seedInputs "$target"
  cp -n "${inputs[@]}" "$corpus/" 2>/dev/null || true
  dictionary=()
  case "$target" in
    cell_door | lattice_answer) ;;
    *) dictionary=(-dict="$(dictionaryOf "$target")") ;;
  esac
  "$binary" -max_total_time="$seconds" -timeout="$(timeLimitOf "$target")" -rss_limit_mb=2048 -max_len=4096 \
    "${dictionary[@]}" -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1 \
    "$corpus" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for target in "${targets[@]}"; do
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
