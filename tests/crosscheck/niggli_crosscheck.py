#!/usr/bin/python3
"""Cross-check of the primitive cell and the Niggli reduction against
independent reductions: cctbx (niggli_cell of the centred cell, and its
transcription of Krivy & Gruber 1976 on the primitive cell), gemmi
(GruberVector.niggli_reduce) and spglib (niggli_reduce of primitive basis
vectors), over cells of every Bravais lattice and every centring.

cellan reduces in single precision with exact comparisons, the libraries in
double precision with a tolerance. Away from the boundaries of the Niggli
conditions the reduced cell is unique, and the printed cell must agree
within half a unit of its last decimal plus the single-precision allowance.
On a boundary (two equal lengths, a right angle, one of the conditions
holding with equality) a rounding may put the form on either side, and the
exact comparisons then pick another cell that is reduced equally well.
Three kinds are accepted, and counted per lattice in the summary:
- acute/obtuse: the reference has a right angle, and cellan's cell is the
  reference with two axes negated (all angles acute instead of obtuse);
- order: cellan's cell is the reference with axes of equal length exchanged;
- special condition: the reference lies within a relative 1e-5 of an
  equality of the conditions, and cellan's cell is the same lattice with
  the same lengths and meets the main conditions within 1e-5, but not the
  special condition that the exact lattice would choose (for instance
  |eta| = A in I-centred orthorhombic lattices, which single precision
  makes |eta| < A by a few steps).
Anything else is a disagreement, and the volume must agree in every case.
"""

import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck_common as common  # noqa: E402
from cellan_deck import deck_text, read_report, run_cellan  # noqa: E402

CELLS_PER_LATTICE = 200
SEED = 19761976

# The reduction stores every intermediate form in single precision; its
# error is a few steps of the largest squared length it passes through.
FORM_REL = 3e-7
VOLUME_REL = 1e-6
BOUNDARY_EPSILON = 1e-5

BINARY = None


def angle_allowance(angle, growth):
    """Degrees: the cosine of a reduced angle carries the relative error of
    the form, `growth` times a few single-precision steps, magnified by
    1/sin at the arc cosine."""
    return math.degrees(FORM_REL * growth / max(math.sin(math.radians(angle)), 1e-3))


def parameters_of_lattice(basis):
    import numpy as np
    a, b, c = (np.linalg.norm(v) for v in basis)
    angle = lambda u, v: math.degrees(math.acos(float(np.dot(u, v) / (np.linalg.norm(u) * np.linalg.norm(v)))))
    return (float(a), float(b), float(c), angle(basis[1], basis[2]), angle(basis[0], basis[2]),
            angle(basis[0], basis[1]))


def references(cell, centring):
    """The Niggli cell of the lattice from each library."""
    import gemmi
    import spglib
    from cctbx.uctbx import krivy_gruber_1976
    out = {}
    symmetry = common.cctbx_symmetry(cell, centring)
    out["cctbx"] = symmetry.niggli_cell().unit_cell().parameters()
    # cctbx's step-by-step transcription of the paper, on the primitive cell
    primitive = symmetry.primitive_setting().unit_cell()
    out["cctbx krivy_gruber_1976"] = krivy_gruber_1976.reduction(primitive).as_unit_cell().parameters()
    gv = gemmi.GruberVector(gemmi.UnitCell(*cell), common.CENTRING_SYMBOL[centring])
    gv.niggli_reduce()
    out["gemmi"] = tuple(gv.cell_parameters())
    reduced = spglib.niggli_reduce(common.primitive_basis(cell, centring), eps=1e-9)
    out["spglib"] = parameters_of_lattice(reduced)
    return out


def allowance_used(got, expected, growth):
    """The largest share of the single-precision allowance that a parameter
    uses beyond half a unit of its last printed decimal (above 1: no
    agreement)."""
    used = 0.0
    for i in range(6):
        allowance = (FORM_REL * growth * expected[i] if i < 3 else angle_allowance(expected[i], growth))
        used = max(used, max(0.0, abs(got[i] - expected[i]) - 5e-5) / allowance)
    return used


def agrees(got, expected, growth):
    return allowance_used(got, expected, growth) <= 1.0


RIGHT_ANGLE = 5e-4  # degrees: a printed angle this close to 90 lies on the type boundary


def variants(cell):
    """The cell with two of its axes negated (its angles at those axes
    turned into their supplements) and with axes of equal length
    exchanged: the same lattice, and as good a Niggli cell where the
    conventions meet. Yields (variant, acute/obtuse flip used, order used)."""
    import itertools
    lengths, angles = cell[:3], cell[3:]
    for order in itertools.permutations(range(3)):
        if any(abs(lengths[order[i]] - lengths[i]) > 2e-4 for i in range(3)):
            continue
        # angle i is opposite axis i: between the two other axes
        permuted = [angles[order[i]] for i in range(3)]
        for negated in ((), (0, 1), (0, 2), (1, 2)):
            out = list(permuted)
            for i in range(3):
                # an angle between two axes flips when exactly one of them is negated
                axes = [j for j in range(3) if j != i]
                if sum(1 for j in axes if j in negated) == 1:
                    out[i] = 180.0 - out[i]
            yield tuple(lengths[order[i]] for i in range(3)) + tuple(out), bool(negated), order != (0, 1, 2)


def one_type(cell):
    """All angles acute or right, or all obtuse or right (the two Niggli types)."""
    return all(x < 90 + RIGHT_ANGLE for x in cell[3:]) or all(x > 90 - RIGHT_ANGLE for x in cell[3:])


def convention_difference(got, expected, growth):
    """The kind of convention that makes `got` the reference cell, or None.
    A flip between the all-acute and all-obtuse forms is a convention only
    when the reference has a right angle (a form on the boundary between
    the two types); an exchange only between axes of equal length."""
    if not one_type(got):
        return None
    right_angle = any(abs(x - 90.0) <= RIGHT_ANGLE for x in expected[3:])
    for variant, flipped, reordered in variants(got):
        if flipped and not right_angle:
            continue
        if agrees(variant, expected, growth):
            return "acute/obtuse" if flipped else "order" if reordered else "none"
    return None


def g6(cell):
    """A, B, C, xi, eta, zeta: the squared lengths and twice the scalar
    products of the axes."""
    a, b, c = cell[:3]
    ca, cb, cg = (math.cos(math.radians(x)) for x in cell[3:])
    return (a * a, b * b, c * c, 2 * b * c * ca, 2 * a * c * cb, 2 * a * b * cg)


def boundary_distances(form):
    """How far the form is from each equality of the Niggli conditions
    (International Tables Vol. A, 9.2.5; Krivy & Gruber 1976): two equal
    lengths, a right angle, one of |xi| = B, |eta| = A, |zeta| = A, and
    A + B + xi + eta + zeta = 0. Where one of them is zero, the special
    conditions choose among cells that are equally reduced."""
    A, B, C, xi, eta, zeta = form
    return (abs(A - B), abs(B - C), abs(xi), abs(eta), abs(zeta), abs(abs(xi) - B), abs(abs(eta) - A),
            abs(abs(zeta) - A), abs(A + B + xi + eta + zeta))


def buerger_within(form, epsilon):
    """The main conditions of a Niggli cell within epsilon: the lengths in
    order, each scalar product within its bound, all three of one sign, and
    the type-II sum not negative. A cell that meets them is the Niggli
    cell of a lattice within epsilon of its own."""
    A, B, C, xi, eta, zeta = form
    ordered = A <= B + epsilon and B <= C + epsilon
    bounded = abs(xi) <= B + epsilon and abs(eta) <= A + epsilon and abs(zeta) <= A + epsilon
    acute = min(xi, eta, zeta) > -epsilon
    obtuse = max(xi, eta, zeta) < epsilon
    return ordered and bounded and (acute or (obtuse and A + B + xi + eta + zeta >= -epsilon))


def equivalent_niggli_cell(got, expected):
    """True when the reference lies on a boundary of the Niggli conditions
    and `got` is the same lattice, with the same lengths, reduced as far as
    the main conditions go: the cell that an exact comparison in single
    precision picks on the other side of the boundary."""
    from cctbx import uctbx
    reference = g6(expected)
    epsilon = BOUNDARY_EPSILON * max(reference[:3])
    if min(boundary_distances(reference)) > epsilon:
        return False
    if any(abs(x - y) > 1e-4 * y for x, y in zip(got[:3], expected[:3])):
        return False
    if not buerger_within(g6(got), epsilon):
        return False
    return len(uctbx.unit_cell(expected).similarity_transformations(
        uctbx.unit_cell(got), relative_length_tolerance=1e-4, absolute_angle_tolerance=1e-2)) > 0


def check_cell(item):
    from cctbx import uctbx
    index, lattice, centring, cell = item
    deck, report_path = common.ScratchFiles.paths(index)
    with open(deck, "w") as f:
        f.write(deck_text(cell, switches="111011", centring=centring))
    status, stderr = run_cellan(BINARY, deck, report_path)
    where = "%s cell %s centring %d" % (lattice, cell, centring)
    if status != 0:
        return lattice, ["%s: exit status %d: %s" % (where, status, stderr.strip())], set(), (0.0, 0.0)
    report = read_report(report_path)
    os.remove(deck)
    os.remove(report_path)
    problems = []
    if report.closed_loop():
        problems.append("%s: the reduction ran into its step limit" % where)
    got = report.niggli_cell()
    stored = common.effective_cell(cell)
    # The error of the reduced form grows with the largest squared length
    # the reduction passes through; the conventional cell bounds it.
    growth = max(stored[:3]) ** 2 / min(got[:3]) ** 2
    refs = references(stored, centring)
    kinds = set()
    used = 0.0
    for library, expected in refs.items():
        if agrees(got, expected, growth):
            used = max(used, allowance_used(got, expected, growth))
            continue
        kind = convention_difference(got, expected, growth)
        if kind:
            kinds.add(kind)
            continue
        if equivalent_niggli_cell(got, expected):
            kinds.add("special condition")
            continue
        problems.append("%s: Niggli cell (%s) expected %s got %s"
                        % (where, library, "(%s)" % ", ".join("%.5f" % x for x in expected), got))
    volume = report.volumes()[-1]
    expected_volume = uctbx.unit_cell(refs["cctbx"]).volume()
    volume_used = max(0.0, abs(volume - expected_volume) - 5e-4) / (VOLUME_REL * growth * expected_volume)
    if volume_used > 1.0:
        problems.append("%s: Niggli cell volume expected %.4f got %.3f" % (where, expected_volume, volume))
    return lattice, problems, kinds, (used, volume_used)


def main():
    global BINARY
    common.require_libraries()
    BINARY = common.binary_from_arguments()
    cells = common.generated_cells(CELLS_PER_LATTICE, SEED)
    results = common.parallel_map(check_cell, cells)
    problems = [p for _, r, _, _ in results for p in r]
    conventions = {}
    for lattice, _, kinds, _ in results:
        for kind in kinds:
            conventions.setdefault(kind, {}).setdefault(lattice, 0)
            conventions[kind][lattice] += 1
    notes = ["cells whose reduced cell differs from a library's by %s: %s"
             % (kind, ", ".join("%s %d" % item for item in sorted(counts.items())))
             for kind, counts in sorted(conventions.items())] or ["no convention differences"]
    notes.append("largest share of the single-precision allowance used: cell %.2f, volume %.2f"
                 % (max(u[0] for *_, u in results), max(u[1] for *_, u in results)))
    common.finish("Niggli cross-check", len(cells), problems, notes)


if __name__ == "__main__":
    main()
