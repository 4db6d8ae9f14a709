#!/usr/bin/env bash
# A batch of N generated cells (default 10^6) through `cellan --cells` on
# every core, with and without --lattice, and the same cells through gemmi's
# Python loop (Niggli reduction and lattice symmetry, one cell after
# another), in the same run, so that both see the same machine and its load.
#
#   bench/batch_vs_gemmi.sh BUILD_DIR [N]
set -euo pipefail
build="${1:?usage: batch_vs_gemmi.sh BUILD_DIR [N]}"
count="${2:-1000000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/cellan-batch-XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$count" "$work/cells.txt" <<'PY'
import random, sys
count, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(20261225)
with open(path, "w") as out:
    for i in range(count):
        a, b, c = (round(rng.uniform(3, 15), 4) for _ in range(3))
        kind = i % 5
        if kind == 0:
            out.write("%s %s %s 90 90 90 F\n" % (a, a, a))
        elif kind == 1:
            out.write("%s %s %s 90 90 120\n" % (a, a, c))
        elif kind == 2:
            out.write("%s %s %s 90 90 90 I\n" % (a, a, c))
        elif kind == 3:
            out.write("%s %s %s 90 %s 90\n" % (a, b, c, round(rng.uniform(91, 110), 3)))
        else:
            out.write("%s %s %s %s %s %s\n" % (a, b, c, *(round(rng.uniform(70, 110), 3) for _ in range(3))))
PY

# The whole run of every cell's deck (summaries), then its lattice alone
# (--lattice).
for lattice in "" --lattice; do
  start=$(date +%s.%N)
  "$build/cellan" $lattice --cells "$work/cells.txt" >/dev/null || true
  end=$(date +%s.%N)
  echo "cellan ${lattice:+$lattice }--cells, all cores: $count cells in $(echo "$end - $start" | bc) s" \
       "($(echo "$count / ($end - $start)" | bc) cells/s)"
done

/usr/bin/python3 - "$work/cells.txt" <<'PY'
import sys, time
import gemmi
cells = []
with open(sys.argv[1]) as f:
    for line in f:
        words = line.split()
        cells.append(([float(x) for x in words[:6]], words[6] if len(words) > 6 else "P"))
start = time.perf_counter()
for parameters, centring in cells:
    vector = gemmi.GruberVector(gemmi.UnitCell(*parameters), centring)
    vector.niggli_reduce()
    gemmi.find_lattice_symmetry(vector.get_cell(), "P", 3.0)
elapsed = time.perf_counter() - start
print("gemmi 0.5 from Python, one thread: %d cells in %.2f s (%.0f cells/s, %.1f us a cell)"
      % (len(cells), elapsed, len(cells) / elapsed, 1e6 * elapsed / len(cells)))
PY
