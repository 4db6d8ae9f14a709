"""lattice() is the program's lattice answer: on every deck whose JSON
summary (the program's --json file) holds a lattice, lattice() of the deck's
cell, errors and centring gives the same member, number for number; where
the summary holds none, lattice() raises ValueError."""
import concurrent.futures
import json
import os
from fractions import Fraction

import numpy
import pytest

from conftest import gallery, generated_decks, program_run

CENTRINGS = {1: "P", 2: "C", 3: "I", 4: "F"}
NAMES = ("a", "b", "c", "alpha", "beta", "gamma")


def summaries():
    """The program's summaries of the gallery and of 300 seeded decks."""
    decks = [d for _, d, _ in gallery()] + generated_decks(300)
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        runs = list(pool.map(lambda d: program_run(d, summary=True), decks))
    return [json.loads(summary) for _, _, _, _, summary in runs if summary]


def single(x):
    """The float a summary's shortest text stands for, as the deck stored it."""
    return float(numpy.float32(x))


def cell_tuple(member):
    return tuple(member[n] for n in NAMES)


def rational(member):
    return tuple(tuple(Fraction(n, member["denominator"]) for n in row) for row in member["numerators"])


def deck_input(summary):
    """The cell, the errors and the centring letter the summary's lattice was
    computed from (a code outside 1 to 4 counts as P)."""
    code = next(f["value"] for f in summary["deck"]["fields"] if f["name"] == "centring")
    return (tuple(single(x) for x in cell_tuple(summary["cell"])),
            tuple(single(x) for x in cell_tuple(summary["errors"])), CENTRINGS.get(code, "P"))


SUMMARIES = [s for s in summaries() if s["cell"] is not None and
             any(f["name"] == "centring" for f in s["deck"]["fields"])]


def test_the_decks_cover_every_type(cellan):
    """The decks compared below reach all 14 Bravais types."""
    found = {s["lattice"]["bravaisType"] for s in SUMMARIES if s["lattice"] and min(deck_input(s)[1]) >= 0}
    assert found == set(cellan.BRAVAIS_TYPES)


def test_lattice_is_the_summary_member(cellan):
    assert len(SUMMARIES) > 200
    for s in SUMMARIES:
        cell, errors, centring = deck_input(s)
        expected = s["lattice"]
        if expected is None or min(errors) < 0:
            # No lattice in the summary, or negative errors, which lattice()
            # refuses where the deck takes them as read.
            with pytest.raises(ValueError):
                cellan.lattice(cell, errors, centring)
            continue
        got = cellan.lattice(cell, errors, centring)
        assert (got.bravais_type, got.crystal_family, got.rotation_count) == \
            (expected["bravaisType"], expected["crystalFamily"], expected["rotationCount"])
        assert got.conventional_cell == cell_tuple(expected["conventionalCell"])
        assert got.conventional_from_input == rational(expected["conventionalFromInput"])
        assert got.niggli_cell == cell_tuple(expected["niggliCell"])
        assert got.niggli_from_input == rational(expected["niggliFromInput"])
        assert cellan.BRAVAIS_TYPES[got.type_code] == got.bravais_type
        assert got.symmetrised_cell == cell_tuple(expected["symmetrisedCell"])
        # The candidates, listed when first read by the call that lists them.
        assert [(c["bravais_type"], c["deviation"], c["misfit"], c["within_errors"], c["symmetrised_cell"],
                 c["conventional_from_input"]) for c in got.candidates] == \
            [(c["bravaisType"], c["deviation"], c["misfit"], c["withinErrors"], cell_tuple(c["symmetrisedCell"]),
              rational(c["conventionalFromInput"])) for c in expected["candidates"]]


def test_copper(cellan):
    """The example of the README: copper, all-face-centred."""
    got = cellan.lattice((3.6149,) * 3 + (90,) * 3, centring="F")
    assert (got.bravais_type, got.crystal_family, got.rotation_count) == ("cF", "cubic", 24)
    assert got.conventional_from_input == ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    assert all(abs(x - 3.6149 / 2 ** 0.5) < 1e-12 for x in got.niggli_cell[:3])


def test_default_errors(cellan):
    """None means 0.1 % of each length and 0.1 degree on each angle."""
    for cell in [(5.0, 6.0, 7.0, 90.0, 100.0, 90.0), (4.9, 4.9, 5.4, 90.0, 90.0, 120.0),
                 (7.0, 7.007, 7.0, 90.0, 90.0, 90.05)]:
        errors = tuple(0.001 * x for x in cell[:3]) + (0.1, 0.1, 0.1)
        a, b = cellan.lattice(cell), cellan.lattice(cell, errors)
        assert (a.bravais_type, a.conventional_cell, a.niggli_cell) == (b.bravais_type, b.conventional_cell,
                                                                         b.niggli_cell)
    # 7.007 is within 0.1 % of 7, 90.05 within 0.1 degree of 90: cubic.
    assert cellan.lattice((7.0, 7.007, 7.0, 90.0, 90.0, 90.05)).bravais_type == "cP"


def test_module_text(cellan):
    """help(cellan) names every function and its errors; the stub beside the
    module declares every public name."""
    import pydoc
    text = pydoc.render_doc(cellan, renderer=pydoc.plaintext)
    for word in ("run_deck", "lattice_many", "RunResult", "Lattice", "ValueError", "OSError", "0.1 %"):
        assert word in text
    stub = os.path.join(os.path.dirname(cellan.__file__), "cellan.pyi")
    with open(stub) as f:
        declared = f.read()
    for name in (n for n in dir(cellan) if not n.startswith("_")):
        assert name in declared, name


def test_the_callers_rounding_mode_does_not_matter(cellan):
    """Each call computes under the environment a program starts with, even
    when the interpreter's rounding mode was changed (here to upward, through
    the C library), and leaves the caller's mode as it was."""
    import ctypes
    import platform
    if platform.machine() not in ("x86_64", "AMD64"):
        pytest.skip("the rounding mode's constants are those of x86")
    libc = ctypes.CDLL(None)
    upward = 0x800  # FE_UPWARD on x86
    deck = gallery()[0][1]
    cell = (5.0, 6.0, 7.0, 90.0, 100.0, 90.0)
    def fields(lattice):
        return lattice.bravais_type, lattice.conventional_cell, lattice.niggli_cell
    expected = fields(cellan.lattice(cell))
    run = cellan.run_deck(deck)
    many = cellan.lattice_many([cell] * 50, threads=4)["niggli_cell"]
    libc.fesetround(upward)
    try:
        got = fields(cellan.lattice(cell))
        got_run = cellan.run_deck(deck)
        got_many = cellan.lattice_many([cell] * 50, threads=4)["niggli_cell"]
        mode = libc.fegetround()
    finally:
        libc.fesetround(0)
    assert mode == upward
    assert got == expected
    assert (got_run.report, got_run.summary_json) == (run.report, run.summary_json)
    assert (got_many == many).all()
