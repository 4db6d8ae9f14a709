#!/usr/bin/python3
"""Cross-check of the cell metric and the reflection list against cctbx and
gemmi: the volume, the reciprocal cell, the set of reflections allowed by
the centring above the d threshold, each d-spacing and each Bragg angle,
over cells of every Bravais lattice and every centring.

cellan works in single precision: it stores each deck value as a float and
turns each angle into float radians with the constant 6.2831855. The
libraries are given that cell (crosscheck_common.effective_cell), so what is
left is cellan's own rounding: a value agrees when it is within half a unit
of its last printed decimal plus a few single-precision steps of its size.
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck_common as common  # noqa: E402
from cellan_deck import deck_text, read_report, run_cellan  # noqa: E402

CELLS_PER_LATTICE = 200
SEED = 20240607
LIMITS = (3, 3, 3)
WAVELENGTH = 0.7107  # Mo K-alpha: every d of the box is above lambda / 2

# Single precision carries 24 bits, a relative step of 6e-8. The volume is
# a product of four sines of differences of rounded radian angles and of a
# rounded half sum, each a few steps off; a* = bc sin(alpha) / V and its
# sisters inherit that error, and a d-spacing inherits it again.
VOLUME_REL = 5e-7
REL = 3e-7


def d_tolerance(uc_reciprocal, hkl):
    """Relative: q = 1/d^2 is a sum of six terms in the stored reciprocal
    cell, each a few steps off; where they cancel (an oblique cell) the
    error of q grows by the ratio of the sum of their sizes to q. d and
    theta inherit half of it, besides the volume's share."""
    import math
    h, k, l = hkl
    a, b, c, al, be, ga = uc_reciprocal
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    terms = [(h * a) ** 2, (k * b) ** 2, (l * c) ** 2,
             2 * k * l * b * c * ca, 2 * l * h * c * a * cb, 2 * h * k * a * b * cg]
    cancellation = sum(abs(t) for t in terms) / sum(terms)
    return VOLUME_REL + REL * cancellation


def reciprocal_angle_allowance(angle):
    """Degrees: a reciprocal angle is the arc cosine of a stored cosine
    (a rounding of 6e-8, and as much again from the sines and cosines
    before it), magnified by 1/sin, then stored itself (half a step of
    7.6e-6 at 90 degrees)."""
    import math
    return 4e-6 + math.degrees(1.2e-7 / math.sin(math.radians(angle)))


BINARY = None


def allowed(h, k, l, centring):
    if centring == 2:
        return (h + k) % 2 == 0
    if centring == 3:
        return (h + k + l) % 2 == 0
    if centring == 4:
        return (h + k) % 2 == 0 and (h + l) % 2 == 0
    return True


def check_cell(item):
    from cctbx import uctbx
    import gemmi
    index, lattice, centring, cell = item
    rng_d = 0.4 + (index * 7919 % 1000) / 1000.0 * 2.6  # thresholds from 0.4 to 3.0 angstrom
    d_min = round(rng_d, 6)
    deck, report_path = common.ScratchFiles.paths(index)
    with open(deck, "w") as f:
        f.write(deck_text(cell, switches="011111", limits=LIMITS, d_min=d_min, wavelength=WAVELENGTH,
                          centring=centring))
    status, stderr = run_cellan(BINARY, deck, report_path)
    where = "%s cell %s centring %d" % (lattice, cell, centring)
    if status != 0:
        return ["%s: exit status %d: %s" % (where, status, stderr.strip())], {}
    report = read_report(report_path)
    os.remove(deck)
    os.remove(report_path)
    problems = []
    worst = {}

    def compare(what, got, expected, half_unit, relative, absolute=0.0):
        """Within half a unit of the printed last decimal plus the
        single-precision allowance; `worst` keeps the largest share of the
        allowance used beyond the half unit."""
        allowance = relative * abs(expected) + absolute
        worst[what] = max(worst.get(what, 0.0), max(0.0, abs(got - expected) - half_unit) / allowance)
        if abs(got - expected) > half_unit + allowance:
            problems.append("%s: %s expected %.9g got %.9g" % (where, what, expected, got))

    stored = common.effective_cell(cell)
    uc = uctbx.unit_cell(stored)
    gc = gemmi.UnitCell(*stored)
    volume = report.volumes()[0]
    compare("volume (cctbx)", volume, uc.volume(), 5e-4, VOLUME_REL)
    compare("volume (gemmi)", volume, gc.volume, 5e-4, VOLUME_REL)

    recip = report.reciprocal()
    cr = uc.reciprocal().parameters()
    gr = gc.reciprocal()
    gr = (gr.a, gr.b, gr.c, gr.alpha, gr.beta, gr.gamma)
    for i, name in enumerate(("a*", "b*", "c*")):
        compare(name + " (cctbx)", recip[i], cr[i], 5e-7, VOLUME_REL + REL)
        compare(name + " (gemmi)", recip[i], gr[i], 5e-7, VOLUME_REL + REL)
    for i, name in enumerate(("alpha*", "beta*", "gamma*")):
        compare(name + " (cctbx)", recip[3 + i], cr[3 + i], 5e-7, 0.0, reciprocal_angle_allowance(cr[3 + i]))
        compare(name + " (gemmi)", recip[3 + i], gr[3 + i], 5e-7, 0.0, reciprocal_angle_allowance(gr[3 + i]))

    listed = report.reflections()
    previous = None
    for h, k, l, d, theta in listed:
        rel = d_tolerance(cr, (h, k, l))
        compare("d(%d %d %d) (cctbx)" % (h, k, l), d, uc.d((h, k, l)), 5e-6, rel)
        compare("d(%d %d %d) (gemmi)" % (h, k, l), d, gc.calculate_d([h, k, l]), 5e-6, rel)
        compare("theta(%d %d %d) (cctbx)" % (h, k, l), theta,
                uc.two_theta((h, k, l), WAVELENGTH, deg=True) / 2, 5e-5, rel)
        if previous is not None and d > previous:
            problems.append("%s: the list is not in decreasing d at %d %d %d" % (where, h, k, l))
        previous = d
    # The reflections of the box that the centring allows with d above the
    # threshold; those within a single-precision step of it may go either way.
    expected, borderline = set(), set()
    for h in range(-LIMITS[0], LIMITS[0] + 1):
        for k in range(-LIMITS[1], LIMITS[1] + 1):
            for l in range(-LIMITS[2], LIMITS[2] + 1):
                if (h, k, l) == (0, 0, 0) or not allowed(h, k, l, centring):
                    continue
                d = uc.d((h, k, l))
                if abs(d - d_min) <= 4 * REL * d_min:
                    borderline.add((h, k, l))
                elif d > d_min:
                    expected.add((h, k, l))
    got = {(h, k, l) for h, k, l, _, _ in listed}
    if len(got) != len(listed):
        problems.append("%s: a reflection is listed twice" % where)
    missing, extra = expected - got, got - expected - borderline
    if missing or extra:
        problems.append("%s: d threshold %g: missing %s, not expected %s"
                        % (where, d_min, sorted(missing)[:5], sorted(extra)[:5]))
    return problems, worst


def main():
    global BINARY
    common.require_libraries()
    BINARY = common.binary_from_arguments()
    cells = common.generated_cells(CELLS_PER_LATTICE, SEED)
    results = common.parallel_map(check_cell, cells)
    problems = [p for r, _ in results for p in r]
    worst = {}
    for _, w in results:
        for key, value in w.items():
            kind = key.split("(")[0].strip() if not key.startswith(("d(", "theta(")) else key.split("(")[0]
            kind += " " + key[key.rindex("("):]
            worst[kind] = max(worst.get(kind, 0.0), value)
    notes = ["largest share of the single-precision allowance used: " +
             ", ".join("%s %.2f" % (k, v) for k, v in sorted(worst.items()))]
    common.finish("metric cross-check", len(cells), problems, notes)


if __name__ == "__main__":
    main()
