#!/usr/bin/python3
"""Cross-check of the lattices nearby (the JSON summary's lattice
`candidates`) against cctbx's lattice-symmetry listing.

For each cell, cellan runs with --json and cctbx lists the metric subgroups
of the same cell (cctbx.sgtbx.lattice_symmetry.metric_subgroups, max_delta
3 degrees, Bravais types only). The set of Bravais types must be the same,
and for each type cellan's deviation must be cctbx's maximal angular
difference (the least over cctbx's subgroups of that type) within 0.001
degree. cctbx's type is taken from the space-group number of its
conventional setting, the number of one of the 14 centrosymmetric Bravais
groups (P-1 ... Im-3m), since its lattice symbol for a group in a setting
other than the reference one can misname it.

The cells: the generated cells of every lattice of crosscheck_common (the
exact conventional cell with its centring, the same nudged by up to a
third of its errors, 0.001 angstrom and 0.01 degree, and the same with one
angle moved by a fraction of the 3 degrees), and pseudo-symmetric
cells: a tetragonal-like orthorhombic perovskite (SrSnO3, Pbnm), a
monoclinic protein cell 0.15 degree from C-orthorhombic, a rhombohedral
cell nearly cubic, and the F cell of 12, 12.2, 12.1 angstrom and 89, 90, 92
degrees that fits a cube within large errors. cellan reads the deck's
values as floats, so cctbx gets the same floats.

    lattice_candidates_crosscheck.py CELLAN_BINARY
"""

import json
import math
import os
import random
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck_common as common  # noqa: E402
from cellan_deck import deck_text  # noqa: E402

CELLS_PER_LATTICE = 12
SEED = 20261225
ERRORS = (0.001, 0.001, 0.001, 0.01, 0.01, 0.01)
MAX_DELTA = 3.0
TOLERANCE = 0.001  # degrees

BRAVAIS_OF_NUMBER = {2: "aP", 10: "mP", 12: "mC", 47: "oP", 65: "oC", 69: "oF", 71: "oI", 123: "tP", 139: "tI",
                     166: "hR", 191: "hP", 221: "cP", 225: "cF", 229: "cI"}

BINARY = None


def pseudo_symmetric():
    """(label, cell, centring, errors) of cells near a higher symmetry."""
    import numpy as np
    out = [
        ("SrSnO3 Pbnm, tetragonal-like", (5.7034, 5.7038, 8.0645, 90.0, 90.0, 90.0), 1, ERRORS),
        ("rhombohedral 0.4 degree from cubic", (5.0, 5.0, 5.0, 89.6, 89.6, 89.6), 1, ERRORS),
        ("F cell fitting a cube", (12.0, 12.2, 12.1, 89.0, 90.0, 92.0), 4, (0.25, 0.25, 0.25, 3.5, 3.5, 3.5)),
        ("SrZrO3 I", (5.8611, 8.2873, 5.8486, 90.0, 90.0, 90.0), 3, ERRORS),
    ]
    # a monoclinic C protein lattice 0.15 degree from C-orthorhombic, on
    # its C axes and on the primitive axes (a+b)/2, (-a+b)/2, c as a P cell
    protein = (61.2, 95.4, 72.3, 90.0, 90.15, 90.0)
    out.append(("protein 0.15 degree from oC", protein, 2, ERRORS))
    basis = common.primitive_basis(protein, 2)
    lengths = [float(np.linalg.norm(v)) for v in basis]
    def angle(i, j):
        return math.degrees(math.acos(float(np.dot(basis[i], basis[j])) / (lengths[i] * lengths[j])))
    primitive = tuple(round(x, 4) for x in lengths + [angle(1, 2), angle(0, 2), angle(0, 1)])
    out.append(("protein 0.15 degree from oC, primitive axes", primitive, 1, (0.01, 0.01, 0.01, 0.05, 0.05, 0.05)))
    return out


def nudged(cell, rng):
    return tuple(round(x + rng.uniform(-1, 1) * e / 3, 6) for x, e in zip(cell, ERRORS))


def distorted(cell, rng):
    """One angle moved by a tenth, a half or nine tenths of the 3 degrees:
    the lattice's own symmetry then lies about that far away, inside the
    listing, and the set of types near the tolerance's edge is tried."""
    out = list(cell)
    out[3 + rng.randrange(3)] += rng.choice([-1, 1]) * rng.choice([0.1, 0.5, 0.9]) * MAX_DELTA
    return tuple(round(x, 6) for x in out)


def as_stored(cell):
    import numpy as np
    return tuple(float(np.float32(x)) for x in cell)


def cctbx_types(cell, centring):
    """{type: least maximal angular difference} of cctbx's metric subgroups,
    as lattice_symmetry.metric_subgroups derives them (its own change of
    basis from the input cell fails on some cells with "Unsuitable value for
    rational rotation matrix", so the steps are taken here on the Niggli
    cell): the lattice group within max_delta, its subgroups in the parent
    setting, each made centrosymmetric and named by its space-group number,
    and its deviation by find_max_delta over the subgroup's metric
    supergroup."""
    from cctbx import sgtbx
    from cctbx.sgtbx import lattice_symmetry, subgroups
    reduced = common.cctbx_symmetry(cell, centring).niggli_cell().unit_cell()
    lattice_group = lattice_symmetry.group(reduced, max_delta=MAX_DELTA)
    out = {}
    for acentric in subgroups.subgroups(sgtbx.space_group_info(group=lattice_group)).groups_parent_setting():
        centric = sgtbx.space_group(acentric)
        centric.expand_inv(sgtbx.tr_vec((0, 0, 0)))
        number = sgtbx.space_group_type(centric, False).number()
        if number not in BRAVAIS_OF_NUMBER:
            continue
        delta = lattice_symmetry.find_max_delta(reduced_cell=reduced,
                                                space_group=lattice_symmetry.metric_supergroup(acentric))
        t = BRAVAIS_OF_NUMBER[number]
        out[t] = min(out.get(t, 180.0), delta)
    return out


def cellan_types(index, cell, centring, errors):
    deck, report = common.ScratchFiles.paths(index)
    summary = deck + ".json"
    with open(deck, "w") as f:
        f.write(deck_text(cell, switches="111111", errors=errors, centring=centring))
    emulator = shlex.split(os.environ.get("CELLAN_EMULATOR", ""))
    subprocess.run(emulator + [BINARY, "--json", summary, deck, report], input=b"\n\n",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    with open(summary) as f:
        lattice = json.load(f)["lattice"]
    if lattice is None:
        return None, None
    return {c["bravaisType"]: c["deviation"] for c in lattice["candidates"]}, lattice["bravaisType"]


def check(item):
    index, label, cell, centring, errors = item
    where = "%s: cell %s centring %d" % (label, cell, centring)
    mine, answer = cellan_types(index, cell, centring, errors)
    theirs = cctbx_types(as_stored(cell), centring)
    if mine is None:
        return ["%s: no lattice" % where]
    problems = []
    if set(mine) != set(theirs):
        problems.append("%s: types %s, cctbx %s" % (where, sorted(mine), sorted(theirs)))
    for t in set(mine) & set(theirs):
        if abs(mine[t] - theirs[t]) > TOLERANCE:
            problems.append("%s: %s deviation %.5f, cctbx %.5f" % (where, t, mine[t], theirs[t]))
    return problems


def main():
    global BINARY
    common.require_libraries()
    BINARY = common.binary_from_arguments()
    rng = random.Random(SEED)
    items = []
    for index, lattice, centring, cell in common.generated_cells(CELLS_PER_LATTICE, SEED):
        items.append((len(items), lattice + "/exact", cell, centring, ERRORS))
        items.append((len(items), lattice + "/nudged", nudged(cell, rng), centring, ERRORS))
        items.append((len(items), lattice + "/distorted", distorted(cell, rng), centring, ERRORS))
    for label, cell, centring, errors in pseudo_symmetric():
        items.append((len(items), label, cell, centring, errors))
    problems = [p for ps in common.parallel_map(check, items) for p in ps]
    common.finish("lattice candidates against cctbx", len(items), problems)


if __name__ == "__main__":
    main()
