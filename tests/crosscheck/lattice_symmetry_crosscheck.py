#!/usr/bin/python3
"""Cross-check of the matrix multiplicity test against cctbx's lattice
symmetry: on the Niggli cell of a lattice, the number of determinant +1
matrices with entries -1 to 1 that leave the cell unchanged within the
deck's errors is the order of the rotation group of the lattice's
holohedry (1, 2, 4, 6, 8, 12 or 24), which cctbx finds as the lattice
symmetry group of the reduced cell (the group of its proper rotations,
as in P 1 2 1 for a monoclinic lattice).

The deck asks for the test with range 3, so cellan reduces the cell first
and tests the Niggli cell with range 1. The errors, 0.001 angstrom and
0.01 degree, are far above the single-precision rounding of a transformed
cell (about 1e-6 relative) and far below any lattice's departure from a
higher symmetry: each generated cell is kept only when cctbx finds the
same group with an angular tolerance of 0.05 and of 2 degrees, so that no
tolerance in between could count differently.
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck_common as common  # noqa: E402
from cellan_deck import deck_text, read_report, run_cellan  # noqa: E402

CELLS_PER_LATTICE = 200
SEED = 19820601
ERRORS = (0.001, 0.001, 0.001, 0.01, 0.01, 0.01)
TIGHT, LOOSE = 0.05, 2.0  # degrees, cctbx's max_delta

BINARY = None


def rotation_count(reduced, max_delta):
    from cctbx.sgtbx import lattice_symmetry
    return lattice_symmetry.group(reduced, max_delta=max_delta).order_p()


def check_cell(item):
    index, lattice, centring, cell = item
    where = "%s cell %s centring %d" % (lattice, cell, centring)
    stored = common.effective_cell(cell)
    reduced = common.cctbx_symmetry(stored, centring).niggli_cell().unit_cell()
    tight, loose = rotation_count(reduced, TIGHT), rotation_count(reduced, LOOSE)
    if tight != loose:
        return lattice, [], "near a higher symmetry", None
    deck, report_path = common.ScratchFiles.paths(index)
    with open(deck, "w") as f:
        f.write(deck_text(cell, switches="110113", errors=ERRORS, centring=centring))
    status, stderr = run_cellan(BINARY, deck, report_path)
    if status != 0:
        return lattice, ["%s: exit status %d: %s" % (where, status, stderr.strip())], None, None
    report = read_report(report_path)
    os.remove(deck)
    os.remove(report_path)
    problems = []
    got = report.cell_preserving_count()
    if got != tight:
        problems.append("%s: Niggli cell %s: %d matrices leave it unchanged, the holohedry has %d rotations"
                        % (where, report.niggli_cell(), got, tight))
    return lattice, problems, None, tight


def main():
    global BINARY
    common.require_libraries()
    BINARY = common.binary_from_arguments()
    cells = common.generated_cells(CELLS_PER_LATTICE, SEED)
    results = common.parallel_map(check_cell, cells)
    problems = [p for _, r, _, _ in results for p in r]
    skipped = sum(1 for _, _, why, _ in results if why)
    counts = {}
    for lattice, _, why, order in results:
        if order is not None:
            counts.setdefault(lattice, {}).setdefault(order, 0)
            counts[lattice][order] += 1
    notes = ["rotations found, per lattice (order: cells): " +
             "; ".join("%s %s" % (lattice, ", ".join("%d: %d" % kv for kv in sorted(c.items())))
                       for lattice, c in counts.items()),
             "cells left out because cctbx finds a higher symmetry within 2 degrees: %d" % skipped]
    # Each lattice must have been checked at the order of its own holohedry.
    for lattice, (_, order) in common.LATTICES.items():
        if counts.get(lattice, {}).get(order, 0) < CELLS_PER_LATTICE // 2:
            problems.append("%s: fewer than half of the cells were checked at the order %d of the holohedry"
                            % (lattice, order))
    common.finish("lattice symmetry cross-check", len(cells) - skipped, problems, notes)


if __name__ == "__main__":
    main()
