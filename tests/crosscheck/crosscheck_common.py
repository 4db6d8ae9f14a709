"""What the cross-checks share: the libraries (or a skip without them),
seeded cells of every Bravais lattice, the runs of the binary in parallel,
and the bookkeeping of disagreements.

A check script is run as `python3 SCRIPT CELLAN_BINARY`. It exits 0 when
every cell agrees, 1 on a disagreement, and 77 (a skip for CTest) when
cctbx, gemmi, spglib or numpy cannot be imported, unless the environment
holds CELLAN_REQUIRE_CROSSCHECKS=1, in which case a missing library is a
failure too.
"""

import atexit
import math
import multiprocessing
import os
import random
import shutil
import sys
import tempfile

SKIP = 77


def require_libraries():
    """Imports the libraries, or ends the script with a skip."""
    try:
        import cctbx.uctbx  # noqa: F401
        import cctbx.sgtbx.lattice_symmetry  # noqa: F401
        import gemmi  # noqa: F401
        import numpy  # noqa: F401
        import spglib  # noqa: F401
    except ImportError as e:
        required = os.environ.get("CELLAN_REQUIRE_CROSSCHECKS") == "1"
        print("%s: cannot import %s (packages python3-cctbx python3-gemmi python3-spglib python3-numpy)"
              % ("FAILED" if required else "SKIPPED", e.name), flush=True)
        sys.exit(1 if required else SKIP)


def binary_from_arguments():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("usage: %s CELLAN_BINARY" % sys.argv[0])
        sys.exit(2)
    return os.path.abspath(sys.argv[1])


# The 14 Bravais lattices, with the rhombohedral one in its primitive
# setting (the deck knows only P, C, I and F), and centred descriptions of
# triclinic cells, which are triclinic lattices described by a larger cell.
# Proper rotations of the holohedry: International Tables Vol. A, Table 3.1.2.
LATTICES = {
    # name: (centring code, order of the rotation group of the holohedry)
    "aP": (1, 1), "aC": (2, 1), "aI": (3, 1), "aF": (4, 1),
    "mP": (1, 2), "mC": (2, 2), "mI": (3, 2),
    "oP": (1, 4), "oC": (2, 4), "oI": (3, 4), "oF": (4, 4),
    "tP": (1, 8), "tI": (3, 8),
    "hR": (1, 6), "hP": (1, 12),
    "cP": (1, 24), "cI": (3, 24), "cF": (4, 24),
}
CENTRING_SYMBOL = {1: "P", 2: "C", 3: "I", 4: "F"}


def _length(rng):
    return round(rng.uniform(3.0, 25.0), 4)


def _distinct_lengths(rng, count, spread=0.25):
    """Lengths that differ by at least `spread` angstrom from each other."""
    while True:
        values = [_length(rng) for _ in range(count)]
        if all(abs(x - y) >= spread for i, x in enumerate(values) for y in values[i + 1:]):
            return values


def _angle(rng, low, high):
    return round(rng.uniform(low, high), 3)


def cell_for(lattice, rng):
    """Cell parameters (a, b, c, alpha, beta, gamma) of the lattice type,
    in its conventional description, with four decimals in the lengths and
    three in the angles, so that the deck carries them exactly."""
    kind = lattice[0]
    if kind == "a":
        while True:
            a, b, c = _distinct_lengths(rng, 3)
            al, be, ga = (_angle(rng, 60.0, 120.0) for _ in range(3))
            if _volume_factor(al, be, ga) > 0.3:
                return (a, b, c, al, be, ga)
    if kind == "m":
        a, b, c = _distinct_lengths(rng, 3)
        return (a, b, c, 90.0, _angle(rng, 93.0, 125.0), 90.0)
    if kind == "o":
        a, b, c = _distinct_lengths(rng, 3)
        return (a, b, c, 90.0, 90.0, 90.0)
    if kind == "t":
        a, c = _distinct_lengths(rng, 2)
        return (a, a, c, 90.0, 90.0, 90.0)
    if lattice == "hP":
        a, c = _distinct_lengths(rng, 2)
        return (a, a, c, 90.0, 90.0, 120.0)
    if lattice == "hR":
        a = _length(rng)
        while True:
            al = _angle(rng, 40.0, 115.0)
            # 60, 90 and 109.47 degrees make the lattice cubic
            if min(abs(al - 60.0), abs(al - 90.0), abs(al - 109.4712)) > 2.0:
                return (a, a, a, al, al, al)
    a = _length(rng)
    return (a, a, a, 90.0, 90.0, 90.0)


def _volume_factor(al, be, ga):
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg


def generated_cells(count_per_lattice, seed, lattices=LATTICES):
    """(index, lattice name, centring code, cell) for `count_per_lattice`
    cells of each lattice, the same for the same seed."""
    rng = random.Random(seed)
    out = []
    for name in lattices:
        for _ in range(count_per_lattice):
            out.append((len(out), name, LATTICES[name][0], cell_for(name, rng)))
    return out


def effective_cell(cell):
    """The cell as cellan holds it: each parameter rounded to single
    precision as the deck reader stores it, and each angle turned into
    single-precision radians as (x * 6.2831855) / 360 in extended precision,
    here expressed in true degrees again. Comparing with a library's values
    for this cell leaves only the rounding of cellan's own arithmetic."""
    import numpy as np
    f, wide = np.float32, np.longdouble
    two_pi = wide(f(6.2831855))
    lengths = tuple(float(f(x)) for x in cell[:3])
    angles = tuple(math.degrees(float(f((wide(f(x)) * two_pi) / wide(360)))) for x in cell[3:])
    return lengths + angles


def primitive_basis(cell, centring):
    """Rows: primitive basis vectors of the lattice in Cartesian
    coordinates, from the conventional cell and its centring."""
    import numpy as np
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    conventional = np.array([
        [a, 0.0, 0.0],
        [b * cg, b * sg, 0.0],
        [c * cb, c * (ca - cb * cg) / sg, c * math.sqrt(_volume_factor(al, be, ga)) / sg],
    ])
    to_primitive = {
        1: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
        2: [[0.5, 0.5, 0], [-0.5, 0.5, 0], [0, 0, 1]],
        3: [[-0.5, 0.5, 0.5], [0.5, -0.5, 0.5], [0.5, 0.5, -0.5]],
        4: [[0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]],
    }[centring]
    return np.array(to_primitive) @ conventional


def cctbx_symmetry(cell, centring):
    """The cell as a cctbx crystal symmetry with its centring (Hall symbols
    P 1, C 1, I 1, F 1)."""
    from cctbx import crystal, sgtbx, uctbx
    return crystal.symmetry(unit_cell=uctbx.unit_cell(cell),
                            space_group=sgtbx.space_group("%s 1" % CENTRING_SYMBOL[centring]))


def parallel_map(function, items):
    """function over items in worker processes (at most 8, at least 1). The
    workers' scratch files live under one directory of this process, which
    goes away with everything in it when the map is done."""
    workers = max(1, min(8, (os.cpu_count() or 2) - 1))
    with tempfile.TemporaryDirectory(prefix="cellan-crosscheck-") as root:
        with multiprocessing.Pool(workers, initializer=ScratchFiles.use_root, initargs=(root,)) as pool:
            return pool.map(function, items, chunksize=16)


class ScratchFiles:
    """A per-process directory for decks and reports: inside the root that
    parallel_map hands to its workers, or, in a process that has none, a
    directory of its own that is removed when the process exits."""
    _root = None
    _dir = None

    @classmethod
    def use_root(cls, root):
        """The Pool initializer: this worker's directory goes under root."""
        cls._root = root
        cls._dir = None

    @classmethod
    def paths(cls, index):
        if cls._dir is None or not os.path.isdir(cls._dir):
            if cls._root is not None:
                cls._dir = tempfile.mkdtemp(prefix="worker-", dir=cls._root)
            else:
                cls._dir = tempfile.mkdtemp(prefix="cellan-crosscheck-")
                atexit.register(shutil.rmtree, cls._dir, ignore_errors=True)
        return (os.path.join(cls._dir, "cell%d.deck" % index), os.path.join(cls._dir, "cell%d.report" % index))


def close_enough(got, expected, absolute, relative):
    return abs(got - expected) <= absolute + relative * abs(expected)


def finish(name, checked, disagreements, notes=()):
    """Prints the summary and ends the script: exit 1 when anything disagreed."""
    for note in notes:
        print(note)
    for d in disagreements[:40]:
        print("DISAGREEMENT:", d)
    if len(disagreements) > 40:
        print("... and %d more" % (len(disagreements) - 40))
    print("%s: %d cells checked, %d disagreements" % (name, checked, len(disagreements)), flush=True)
    sys.exit(1 if disagreements else 0)
