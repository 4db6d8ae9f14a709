#!/bin/sh
# The instructions of one whole run under callgrind, startup included:
#   bench/callgrind_count.sh [cellan binary] [deck]
# The defaults are build/cellan and bench/worst_case.deck (range 2, every
# phase, the F cube of silicon with the limits 9 9 9 and dMin 0.6 at the Mo
# wavelength, the F-to-primitive matrix of half rows). A failing deck is
# counted as well (its diagnostic and exit status 1 are expected then), for
# instance `printf 'ONE LINE\n' >one.deck` or a deck of matrix range 0.
# Prints the total and the exit status and, with -v as the first argument,
# the functions of the record writer.
set -eu
verbose=0
if [ "${1:-}" = "-v" ]; then verbose=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/cellan}")
deck=$(realpath "${2:-$here/worst_case.deck}")
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0
printf '\n\n' | CELLAN_NOTES=off valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  "$binary" "$deck" report.txt >/dev/null 2>"$work/valgrind.log" || status=$?
[ "$status" -le 1 ] || { cat "$work/valgrind.log" >&2; exit "$status"; }
total=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/valgrind.log")
records=0
if [ -s report.txt ]; then records=$(grep -c '' report.txt); fi
echo "instructions: $total"
echo "report lines: $records"
echo "exit status: $status"
if [ "$verbose" = 1 ]; then
  callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
    grep -E 'writeRecord|putRecords|putReal|putInteger|recordsRoom|flush' || true
fi
