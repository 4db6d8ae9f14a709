#!/usr/bin/env bash
# Start-up of the built program against a bare C++ process, paired in one run.
#
#   bench/startup.sh BUILD_DIR [ROUNDS [OTHER_CELLAN]]
#
# The baseline is a C++ `int main(){std::puts("hello");}` built with the
# compiler and the flags of BUILD_DIR's build type and the numeric flags,
# linked dynamically (the default). Beside it:
# - the same hello writing the bytes of the worst case's report as cellan
#   writes a report: the part of the time that belongs to the file system;
# - the worst-case whole run (an F cube, every phase, matrix range 2, limits
#   9 9 9, d threshold 0.6, Mo K-alpha1, the primitive F cell as the user
#   matrix);
# - a run whose cell is rejected after 12 deck lines (the shortest complete
#   run), and, replacing, the hello writing that run's report;
# - a failing run, a deck of one line (the title is written, then the deck
#   ends too early: the diagnostic and exit status 1), the cost of the first
#   exception beside the shortest complete run.
# Each is timed writing a new report, writing to /dev/null, and replacing
# the report of its run before. On ext4 a report that is emptied and written
# again is flushed to the disk when it is closed (auto_da_alloc), which
# costs wall time, and the next run's emptying waits for that flush when the
# runs follow each other closely. A new report is not emptied, so its close
# does not flush it.
# Prints median wall time, CPU time and minor page faults with their ratios
# to hello, then the instruction counts. With OTHER_CELLAN, another build of
# the program (one with a shortcut replaced by the plain code), a third
# pairing times both on the worst case and on a run that lists a full
# table of 2,000 reflections, each writing to /dev/null.
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-400}
here=$(cd "$(dirname "$0")" && pwd)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cxx=$(cache CMAKE_CXX_COMPILER)
type=$(cache CMAKE_BUILD_TYPE | tr '[:lower:]' '[:upper:]')
flags="$(cache CMAKE_CXX_FLAGS) $(cache "CMAKE_CXX_FLAGS_${type:-RELEASE}")"
work=$(mktemp -d "${TMPDIR:-/tmp}/cellan-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '#include <cstdio>\nint main(){std::puts("hello");}\n' >"$work/hello.cpp"
# shellcheck disable=SC2086
"$cxx" $flags -ffp-contract=off -fno-fast-math -o "$work/linked-hello" "$work/hello.cpp"
"$cxx" -O2 -o "$work/pairing" "$here/startup_pairing.cpp"
# The floor of the file system: the same hello writing the bytes of the
# worst case's report as cellan writes a report (opened without truncation,
# emptied unless it is empty already, written in pieces of 16 KiB, closed).
cat >"$work/copy.cpp" <<'COPY'
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
static char bytes[1 << 20];
int main(int, char** argv) {
  const int in = open(argv[1], O_RDONLY);
  const ssize_t n = read(in, bytes, sizeof bytes);
  const int out = open(argv[2], O_WRONLY | O_CREAT, 0666);
  struct stat st;
  if (n < 0 || out < 0 || fstat(out, &st) != 0 || (st.st_size != 0 && ftruncate(out, 0) != 0)) return 1;
  for (ssize_t done = 0; done < n; done += 1 << 14)
    if (write(out, bytes + done, n - done < (1 << 14) ? n - done : 1 << 14) < 0) return 1;
  std::puts("hello");
  return close(out) != 0;
}
COPY
# shellcheck disable=SC2086
"$cxx" $flags -o "$work/linked-copy" "$work/copy.cpp"
# The programs timed are copies made with cp, as an installed program is a
# copy: the page cache of a file the linker has just written is held in
# small pieces, and mapping it costs every run more than the same bytes
# copied (bench/README.md).
cp "$work/linked-hello" "$work/hello"
cp "$work/linked-copy" "$work/copy"
cellan="$work/cellan"
cp "$build/cellan" "$cellan"
other=${3:+$work/other-cellan}
if [ -n "$other" ]; then cp "$3" "$other"; fi

deck() {  # $1: columns 11-20 of line 8 (axis a)
  cat <<DECK
SILICON, F CUBE, EVERY PHASE AT MATRIX RANGE 2 (THE LONGEST REPORT)
SWITCH 1: 0 = REFLECTION LIST                                        0
SWITCH 2: 0 = TRANSFORM BY THE MATRIX OF LINES 21-23                 0
SWITCH 3: 0 = MATRIX MULTIPLICITY TEST                               0
SWITCH 4: 0 = PRIMITIVE AND NIGGLI CELL                              0
SWITCH 5: 0 = BUERGER TEST                                           0
MATRIX RANGE (LARGEST ENTRY)                                         2
A B C     $1            5.430700            5.430700
ANGLES     90.000000           90.000000           90.000000
ERRORS ON THE CELL PARAMETERS:
ERR ABC     0.001000            0.001000            0.001000
ERR ANG     0.050000            0.050000            0.050000
HKL MAX     9            9            9            0.600000
WAVELENGTH (MO K-ALPHA1)                                    0.710700
ERROR ON THETA (DEGREES)                                    0.0100
CENTRING: 1 P, 2 C, 3 I, 4 F                                         4
FREE LINE
FREE LINE
USER MATRIX: THE PRIMITIVE CELL OF THE F LATTICE
FREE LINE
ROW 1           0.00                0.50                0.50
ROW 2           0.50                0.00                0.50
ROW 3           0.50                0.50                0.00
DECK
}
# A listing-only run that fills the table: the primitive 20 A cube, limits
# 8 8 8, d threshold 0 (4,912 reflections, the first 2,000 listed).
cat >"$work/full-table.deck" <<'DECK'
FULL TABLE: PRIMITIVE 20 A CUBE, LIMITS 8, 2000 REFLECTIONS LISTED
SWITCH 1: 0 = REFLECTION LIST                                        0
SWITCH 2: 0 = TRANSFORM BY THE MATRIX OF LINES 21-23                 1
SWITCH 3: 0 = MATRIX MULTIPLICITY TEST                               1
SWITCH 4: 0 = PRIMITIVE AND NIGGLI CELL                              1
SWITCH 5: 0 = BUERGER TEST                                           1
MATRIX RANGE (LARGEST ENTRY)                                         1
A B C      20.000000           20.000000           20.000000
ANGLES     90.000000           90.000000           90.000000
ERRORS ON THE CELL PARAMETERS:
ERR ABC     0.001000            0.001000            0.001000
ERR ANG     0.010000            0.010000            0.010000
HKL MAX     8            8            8            0.000000
WAVELENGTH                                                  0.100000
ERROR ON THETA (DEGREES)                                    0.0100
CENTRING: 1 P, 2 C, 3 I, 4 F                                         1
FREE LINE
FREE LINE
DECK
deck "  5.430700" >"$work/worst.deck"
deck "  0.500000" >"$work/rejected.deck"
printf 'A DECK OF ONE LINE\n' >"$work/failing.deck"
printf '\n\n' >"$work/answers"
(cd "$work" && "$cellan" worst.deck worst.bytes <answers >/dev/null)
(cd "$work" && "$cellan" rejected.deck rejected.bytes <answers >/dev/null)

# Two pairings. A replaced report is written out to the disk in the
# background after its run (see above), and that work lands on whatever runs
# next: the runs that write a new report or /dev/null are timed apart from
# the runs that replace one, so that they do not pay for it.
echo "Writing a new report, or to /dev/null:"
"$work/pairing" "$rounds" "$work" "$work/answers" \
  -- "hello (dynamic C++)" "$work/hello" \
  -- "hello writing that report" +new-copied.report "$work/copy" worst.bytes new-copied.report \
  -- "cellan worst case" +new-worst.report "$cellan" worst.deck new-worst.report \
  -- "  same, report /dev/null" "$cellan" worst.deck /dev/null \
  -- "cellan rejected cell" +new.report "$cellan" rejected.deck new.report \
  -- "  same, report /dev/null" "$cellan" rejected.deck /dev/null \
  -- "cellan failing deck" +new-failing.report =1 "$cellan" failing.deck new-failing.report
echo
echo "Replacing the report of the run before:"
"$work/pairing" "$rounds" "$work" "$work/answers" \
  -- "hello (dynamic C++)" "$work/hello" \
  -- "hello writing that report" "$work/copy" worst.bytes copied.report \
  -- "cellan worst case" "$cellan" worst.deck worst.report \
  -- "cellan rejected cell" "$cellan" rejected.deck rejected.report \
  -- "hello writing its report" "$work/copy" rejected.bytes copied-rejected.report

if [ -n "$other" ]; then
  echo
  echo "Against $3 (report /dev/null):"
  "$work/pairing" "$rounds" "$work" "$work/answers" \
    -- "cellan worst case" "$cellan" worst.deck /dev/null \
    -- "  other" "$other" worst.deck /dev/null \
    -- "cellan full table" "$cellan" full-table.deck /dev/null \
    -- "  other" "$other" full-table.deck /dev/null
fi

# Instructions executed, counted by callgrind (no hardware counters needed).
if command -v valgrind >/dev/null; then
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$work/answers" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
  }
  cd "$work"
  printf '\ninstructions: hello %s, worst case %s, rejected cell %s, failing deck %s\n' \
    "$(count ./hello)" "$(count "$cellan" worst.deck worst.report)" \
    "$(count "$cellan" rejected.deck rejected.report)" "$(count "$cellan" failing.deck failing.report)"
fi
