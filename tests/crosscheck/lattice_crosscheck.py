#!/usr/bin/python3
"""Cross-check of the double-precision lattice module (tolerant Niggli cell,
rotation group within the errors, Bravais type and conventional cell)
against cctbx, gemmi and spglib.

Run as `python3 lattice_crosscheck.py LATTICE_TABLE_CHECK`. The script
makes cells of every Bravais lattice, answers each with the libraries,
writes the answers as a table and hands it to the C++ checker, which runs
the module on every row and exits 0 when it agrees. Skips (77) without the
libraries unless CELLAN_REQUIRE_CROSSCHECKS=1.

The cells, per lattice of crosscheck_common.LATTICES:
- exact: the conventional cell and its centring as a deck gives them;
- redescribed: the same lattice on axes of a larger C, I or F cell built
  on a scrambled primitive basis, so that the deck's centring and axes say
  nothing of the true symmetry;
- lower-axes: hP, tP, tI and cubic lattices on the centred axes of a
  lower symmetry (hP on orthohexagonal C axes like graphite, cF on
  body-centred tetragonal axes like silicon, ...);
- near: the conventional cell with b or beta moved by a tenth of its error
  (the symmetry must survive) or by ten times its error (it must break);
- nudged: moved by a thousandth of an error (1e-6 angstrom, 1e-5 degree),
  below cctbx's Niggli tolerance but above gemmi's and spglib's, which may
  then reduce to the reduced cell on the other side of a boundary.

The errors are 0.001 angstrom and 0.01 degree. cctbx's lattice symmetry
measures the obliquity of two-fold axes in degrees instead, so each cell's
reference symmetry is cctbx's at a tolerance that no cell here comes near:
2 degrees where the errors tolerate the distortion (a tenth of an error is
below 0.01 degree of obliquity), 0.002 degree where they do not (the
distortion of ten errors is above 0.05 degree, the exact symmetries that
are left below 1e-6). An undistorted cell is kept only when cctbx finds the
same group at both tolerances.

Columns of a row: label, centring code, the cell, the six errors, the Niggli
cells of cctbx, gemmi and spglib, cctbx's group order, the largest entry of
its rotations in its Niggli basis, the Bravais symbol, spglib's symbol for
the undistorted lattices ("-" for the others), cctbx's conventional
cell (reference setting, then its best cell,
C-centred for monoclinic), and the rotations, nine
integers each, as they act on the Niggli axes (the transposes of cctbx's
matrices, which act on fractional coordinates).
"""

import math
import os
import random
import shlex
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck_common as common  # noqa: E402

CELLS_PER_LATTICE = 40
SEED = 20261222
ERRORS = (0.001, 0.001, 0.001, 0.01, 0.01, 0.01)
TIGHT, LOOSE = 0.002, 2.0  # degrees, cctbx's max_delta

# Larger cells on a primitive basis: rows in that basis.
REDESCRIPTIONS = {
    2: [[1, -1, 0], [1, 1, 0], [0, 0, 1]],    # C: (A + B)/2 = a
    3: [[0, 1, 1], [1, 0, 1], [1, 1, 0]],     # I: (A + B + C)/2 = a + b + c
    4: [[-1, 1, 1], [1, -1, 1], [1, 1, -1]],  # F: (A + B)/2 = c, ...
}


def parameters_of(basis):
    """Cell parameters of Cartesian rows."""
    import numpy as np
    lengths = [float(np.linalg.norm(v)) for v in basis]
    def angle(i, j):
        cos = float(np.dot(basis[i], basis[j])) / (lengths[i] * lengths[j])
        return math.degrees(math.acos(max(-1.0, min(1.0, cos))))
    return tuple(lengths) + (angle(1, 2), angle(0, 2), angle(0, 1))


def scrambled(rng):
    """A random unimodular matrix with entries -1..1 and determinant +1."""
    import numpy as np
    while True:
        m = np.array([[rng.randint(-1, 1) for _ in range(3)] for _ in range(3)])
        if round(np.linalg.det(m)) == 1:
            return m


def redescribed(cell, centring, rng):
    import numpy as np
    new_centring = rng.choice([2, 3, 4])
    basis = np.array(REDESCRIPTIONS[new_centring]) @ scrambled(rng) @ common.primitive_basis(cell, centring)
    return parameters_of(basis), new_centring


# Centred axes of a lower symmetry that a deck may give for a lattice,
# rows in the conventional basis, with the centring they make: graphite on
# orthohexagonal axes, silicon on body-centred tetragonal axes and the like.
LOWER_AXES = {
    "hP": ([[1, 0, 0], [1, 2, 0], [0, 0, 1]], 2),        # orthohexagonal C
    "cF": ([[0.5, 0.5, 0], [-0.5, 0.5, 0], [0, 0, 1]], 3),  # tetragonal I
    "cI": ([[1, 1, 0], [-1, 1, 0], [0, 0, 1]], 4),        # tetragonal F
    "cP": ([[1, -1, 0], [1, 1, 0], [0, 0, 1]], 2),        # tetragonal C
    "tP": ([[1, -1, 0], [1, 1, 0], [0, 0, 1]], 2),        # C
    "tI": ([[1, -1, 0], [1, 1, 0], [0, 0, 1]], 4),        # F
}


def on_lower_axes(lattice, cell):
    import numpy as np
    rows, centring = LOWER_AXES[lattice]
    return parameters_of(np.array(rows) @ common.primitive_basis(cell, 1)), centring


def distorted(cell, factor, rng):
    """b moved by `factor` of its errors, or beta by as many of its own."""
    out = list(cell)
    sign = rng.choice([-1, 1])
    if rng.random() < 0.5:
        out[1] += sign * factor * ERRORS[1]
    else:
        out[4] += sign * factor * ERRORS[4]
    return tuple(out)


def cctbx_answers(cell, centring, max_delta):
    from cctbx import crystal
    from cctbx.sgtbx import bravais_types, lattice_symmetry
    from cctbx import sgtbx
    niggli = common.cctbx_symmetry(cell, centring).niggli_cell()
    group = lattice_symmetry.group(niggli.unit_cell(), max_delta=max_delta)
    info = sgtbx.space_group_info(group=group)
    symbol = str(bravais_types.bravais_lattice(number=info.type().number()))
    to_reference = info.change_of_basis_op_to_reference_setting()
    reference = crystal.symmetry(unit_cell=niggli.unit_cell().change_basis(to_reference),
                                 space_group_info=info.change_basis(to_reference),
                                 assert_is_compatible_unit_cell=False)
    # best_monoclinic_beta=False keeps a monoclinic cell C-centred instead of
    # going over to the I cell when that has beta nearer 90
    # going over to the I cell when that has beta nearer 90. The cell is
    # moved by the operators alone: crystal.symmetry would symmetrise it.
    to_best = reference.change_of_basis_op_to_best_cell(best_monoclinic_beta=False)
    conventional = list(niggli.unit_cell().change_basis(to_reference).change_basis(to_best).parameters())
    if symbol in ("mP", "mC") and conventional[4] < 90:
        # within its tolerance of 90 degrees cctbx leaves beta on either
        # side; the standard setting has beta >= 90 (-a, -b, c or a, -b, -c)
        conventional[4] = 180 - conventional[4]
    rotations = []
    for op in group:
        r = [int(round(x)) for x in op.r().as_double()]
        rotations.append([r[3 * j + i] for i in range(3) for j in range(3)])  # transpose
    largest = max(abs(x) for r in rotations for x in r)
    return (niggli.unit_cell().parameters(), group.order_p(), largest, symbol, conventional, rotations)


def library_niggli(cell, centring):
    import gemmi
    import spglib
    gv = gemmi.GruberVector(gemmi.UnitCell(*cell), common.CENTRING_SYMBOL[centring])
    gv.niggli_reduce()
    reduced = spglib.niggli_reduce(common.primitive_basis(cell, centring))
    return tuple(gv.cell_parameters()), parameters_of(reduced)


def spglib_symbol(cell, centring):
    """The Bravais type of the space group spglib finds for one atom on the
    lattice (its holohedry), from the group's number and centring letter;
    symprec 1e-4 angstrom, for the undistorted lattices only."""
    import spglib
    dataset = spglib.get_symmetry_dataset((common.primitive_basis(cell, centring), [[0, 0, 0]], [1]), symprec=1e-4)
    number, letter = dataset["number"], dataset["international"][0]
    if number <= 2:
        return "aP"
    family = "m" if number <= 15 else "o" if number <= 74 else "t" if number <= 142 else "h" if number <= 194 else "c"
    if letter in "AB":
        letter = "C"  # a base-centred setting other than C
    return family + letter


def row(label, cell, centring, max_delta, spglib_type=False):
    niggli, order, largest, symbol, conventional, rotations = cctbx_answers(cell, centring, max_delta)
    gemmi_cell, spglib_cell = library_niggli(cell, centring)
    fields = [label, str(centring)] + ["%.10f" % x for x in cell] + ["%g" % e for e in ERRORS]
    for reduced in (niggli, gemmi_cell, spglib_cell):
        fields += ["%.10f" % x for x in reduced]
    fields += [str(order), str(largest), symbol, spglib_symbol(cell, centring) if spglib_type else "-"]
    fields += ["%.10f" % x for x in conventional]
    fields += [str(len(rotations))] + [str(x) for r in rotations for x in r]
    return " ".join(fields)


def unambiguous(cell, centring):
    return cctbx_answers(cell, centring, TIGHT)[1] == cctbx_answers(cell, centring, LOOSE)[1]


def rows_for(item):
    index, lattice, centring, cell = item
    rng = random.Random(SEED * 1000 + index)
    if not unambiguous(cell, centring):
        return []
    out = [row("%s/exact" % lattice, cell, centring, LOOSE, True)]
    other, other_centring = redescribed(cell, centring, rng)
    out.append(row("%s/redescribed" % lattice, other, other_centring, LOOSE, True))
    if lattice in LOWER_AXES:
        out.append(row("%s/lower-axes" % lattice, *on_lower_axes(lattice, cell), LOOSE, True))
    out.append(row("%s/near-kept" % lattice, distorted(cell, 0.1, rng), centring, LOOSE))
    out.append(row("%s/near-broken" % lattice, distorted(cell, 10.0, rng), centring, TIGHT))
    out.append(row("%s/nudged" % lattice, distorted(cell, 1e-3, rng), centring, LOOSE))
    return out


def main():
    common.require_libraries()
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("usage: %s LATTICE_TABLE_CHECK" % sys.argv[0])
        sys.exit(2)
    cells = common.generated_cells(CELLS_PER_LATTICE, SEED)
    rows = [r for rs in common.parallel_map(rows_for, cells) for r in rs]
    with tempfile.NamedTemporaryFile("w", prefix="cellan-lattice-", suffix=".table", delete=False) as f:
        f.write("\n".join(rows) + "\n")
        table = f.name
    try:
        # A cross-built checker starts through its emulator (the test sets
        # CELLAN_EMULATOR; empty natively).
        emulator = shlex.split(os.environ.get("CELLAN_EMULATOR", ""))
        status = subprocess.run(emulator + [sys.argv[1], table]).returncode
    finally:
        os.remove(table)
    sys.exit(status)


if __name__ == "__main__":
    main()
