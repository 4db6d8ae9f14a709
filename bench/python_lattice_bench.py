#!/usr/bin/env python3
"""The lattice of a cell from Python, side by side in one process:
cellan.lattice against gemmi (GruberVector Niggli reduction plus
find_lattice_symmetry), spglib (niggli_reduce) and cctbx (niggli_cell plus
lattice_symmetry.group), per cell, with and without reading the candidates
that lattice() lists when they are first read; then cellan.lattice_many on
10^6 cells, on all cores and on one; then run_deck per deck beside the
program started once per deck.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_lattice_bench.py [--cells N] [--many M]

The cells are the differential's generator's (every Bravais type, with its
centring), the same list for every library. Each figure is the median of
five passes over the list. A library that is not installed is left out.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "differential"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "crosscheck"))
import deck_generator  # noqa: E402

import numpy  # noqa: E402

import cellan  # noqa: E402

CENTRING = {1: "P", 2: "C", 3: "I", 4: "F"}


def cells(count, seed=11):
    import random
    rng = random.Random(seed)
    out = []
    for i in range(count):
        kind, code = deck_generator.BRAVAIS[i % len(deck_generator.BRAVAIS)]
        out.append((deck_generator.lattice(rng, kind), CENTRING[code]))
    return out


def per_cell(function, items, passes=5):
    """Median microseconds a call over `items`."""
    times = []
    for _ in range(passes):
        start = time.perf_counter()
        for item in items:
            function(*item)
        times.append((time.perf_counter() - start) / len(items) * 1e6)
    return statistics.median(times)


def primitive_basis(cell, centring):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    v = math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    conventional = numpy.array([[a, 0, 0], [b * cg, b * sg, 0], [c * cb, c * (ca - cb * cg) / sg, c * v / sg]])
    to_primitive = {"P": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "C": [[0.5, 0.5, 0], [-0.5, 0.5, 0], [0, 0, 1]],
                    "I": [[-0.5, 0.5, 0.5], [0.5, -0.5, 0.5], [0.5, 0.5, -0.5]],
                    "F": [[0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]]}[centring]
    return numpy.array(to_primitive) @ conventional


def peers(items):
    """(name, what is timed, function(cell, centring), prepared items)."""
    out = [("cellan", "lattice(cell, centring=...)", lambda cell, c: cellan.lattice(cell, centring=c), items),
           ("cellan", "the same and its .candidates read (listed then)",
            lambda cell, c: cellan.lattice(cell, centring=c).candidates, items)]
    try:
        import gemmi

        def with_gemmi(cell, c):
            unit_cell = gemmi.UnitCell(*cell)
            gv = gemmi.GruberVector(unit_cell, c)
            gv.niggli_reduce()
            gemmi.find_lattice_symmetry(unit_cell, c, 3.0)
        out.append(("gemmi " + gemmi.__version__, "GruberVector.niggli_reduce + find_lattice_symmetry(3 deg)",
                    with_gemmi, items))
    except ImportError:
        pass
    try:
        import spglib
        bases = [(primitive_basis(cell, c),) for cell, c in items]
        out.append(("spglib " + spglib.__version__, "niggli_reduce(primitive basis)",
                    lambda basis: spglib.niggli_reduce(basis), bases))
    except ImportError:
        pass
    try:
        from cctbx import crystal, sgtbx, uctbx
        from cctbx.sgtbx import lattice_symmetry

        def with_cctbx(cell, c):
            symmetry = crystal.symmetry(unit_cell=uctbx.unit_cell(cell), space_group=sgtbx.space_group("%s 1" % c))
            niggli = symmetry.niggli_cell()
            lattice_symmetry.group(niggli.unit_cell(), max_delta=3.0)
        out.append(("cctbx", "niggli_cell + lattice_symmetry.group(3 deg)", with_cctbx, items))
    except ImportError:
        pass
    return out


def program_per_deck(decks, binary):
    """Milliseconds a deck for the program started once per deck."""
    with tempfile.TemporaryDirectory(prefix="cellan-bench-") as scratch:
        path = os.path.join(scratch, "deck.txt")
        start = time.perf_counter()
        for deck in decks:
            with open(path, "wb") as f:
                f.write(deck)
            subprocess.run([binary, "--json", "summary.json"], input=b"deck.txt\nreport.txt\n", cwd=scratch,
                           capture_output=True, check=False)
        return (time.perf_counter() - start) / len(decks) * 1e3


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cells", type=int, default=2000)
    parser.add_argument("--many", type=int, default=1_000_000)
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "cellan"))
    args = parser.parse_args()

    items = cells(args.cells)
    print("lattice of one cell, %d cells of every Bravais type, median of 5 passes" % len(items))
    print("| library | what | us a cell |")
    print("|---|---|---|")
    for name, what, function, prepared in peers(items):
        print("| %s | %s | %.1f |" % (name, what, per_cell(function, prepared)))

    rows = numpy.array([cell for cell, _ in items])
    centrings = [c for _, c in items]
    repeat = -(-args.many // len(items))
    many = numpy.tile(rows, (repeat, 1))[:args.many]
    many_centrings = (centrings * repeat)[:args.many]
    cores = os.cpu_count()
    print("\nlattice_many on %d cells (arrays out)" % len(many))
    print("| threads | seconds | us a cell |")
    print("|---|---|---|")
    for threads, n in ((0, len(many)), (1, min(len(many), 100_000))):
        start = time.perf_counter()
        result = cellan.lattice_many(many[:n], centrings=many_centrings[:n], threads=threads)
        seconds = time.perf_counter() - start
        assert result["valid"].all()
        label = "0 (all %d cores)" % cores if threads == 0 else "1 (%d cells)" % n
        print("| %s | %.2f | %.2f |" % (label, seconds, seconds / n * 1e6))

    decks = [d.encode("latin-1") for d in deck_generator.decks(20261222, 200)]
    with open(os.path.join(HERE, "worst_case.deck"), "rb") as f:
        worst = f.read()
    # The summary's text and dict are made when first read.
    ways = (("run_deck, `summary` read (parsed)", {}, "summary"),
            ("run_deck, `summary_json` read", {}, "summary_json"),
            ("run_deck, neither read", {}, None),
            ("run_deck(summary=False)", {"summary": False}, None))
    for title, runs in (("the differential's first %d decks" % len(decks), decks),
                        ("bench/worst_case.deck, %d times" % 50, [worst] * 50)):
        print("\nrun_deck per deck, %s" % title)
        print("| how | ms a deck |")
        print("|---|---|")
        for label, kw, read in ways:
            start = time.perf_counter()
            for deck in runs:
                r = cellan.run_deck(deck, **kw)
                if read:
                    getattr(r, read)
            print("| %s | %.3f |" % (label, (time.perf_counter() - start) / len(runs) * 1e3))
        if os.path.exists(args.binary) and runs is decks:
            print("| the program, one process a deck (--json) | %.3f |" % program_per_deck(decks, args.binary))


if __name__ == "__main__":
    main()
