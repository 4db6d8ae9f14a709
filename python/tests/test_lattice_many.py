"""lattice_many is lattice() on every row: the same answers with one thread
and with all, as arrays and as a list, and a per-row error for a row that
lattice() refuses."""
import math
import random
from fractions import Fraction

import numpy
import pytest

import deck_generator


def cells_of_every_kind(count, seed=5):
    """Cells of every Bravais type of the differential's generator, with
    their centrings, and a few invalid rows among them."""
    rng = random.Random(seed)
    cells, centrings = [], []
    for i in range(count):
        kind, code = deck_generator.BRAVAIS[i % len(deck_generator.BRAVAIS)]
        cells.append(deck_generator.lattice(rng, kind))
        centrings.append("PCIF"[code - 1])
    invalid = [(5.0, 6.0, math.nan, 90.0, 90.0, 90.0), (-5.0, 6.0, 7.0, 90.0, 90.0, 90.0),
               (5.0, 6.0, 7.0, 90.0, 175.0, 90.0), (5.0, 5.0, 5.0, 120.0, 120.0, 120.0)]
    for k, cell in enumerate(invalid):
        cells[7 * k + 3] = cell
    return numpy.array(cells), centrings


CELLS, CENTRINGS = cells_of_every_kind(600)


def one_by_one(cellan, cells, errors=None, centrings=None):
    out = []
    for i, cell in enumerate(cells):
        e = None if errors is None else (errors if numpy.ndim(errors) == 1 else errors[i])
        c = "P" if centrings is None else (centrings if isinstance(centrings, str) else centrings[i])
        try:
            out.append(cellan.lattice(tuple(cell), None if e is None else tuple(e), c))
        except ValueError as error:
            out.append(error)
    return out


def fields(lattice):
    if isinstance(lattice, ValueError):
        return ("error", str(lattice))
    return (lattice.bravais_type, lattice.crystal_family, lattice.rotation_count, lattice.conventional_cell,
            lattice.conventional_from_input, lattice.symmetrised_cell, lattice.niggli_cell, lattice.niggli_from_input)


def rows_of(cellan, arrays):
    """The dict of arrays taken back apart into the fields of each row."""
    out = []
    for i in range(len(arrays["valid"])):
        if not arrays["valid"][i]:
            out.append(("error", arrays["errors"][i]))
            continue
        def matrix(name, denominator):
            d = int(arrays[denominator][i])
            return tuple(tuple(Fraction(int(n), d) for n in row) for row in arrays[name][i])
        out.append((cellan.BRAVAIS_TYPES[arrays["type_code"][i]], cellan.CRYSTAL_FAMILIES[arrays["family_code"][i]],
                    int(arrays["rotation_count"][i]), tuple(float(x) for x in arrays["conventional_cell"][i]),
                    matrix("conventional_from_input", "conventional_denominator"),
                    tuple(float(x) for x in arrays["symmetrised_cell"][i]),
                    tuple(float(x) for x in arrays["niggli_cell"][i]),
                    matrix("niggli_from_input", "niggli_denominator")))
    return out


@pytest.mark.parametrize("threads", [1, 0])
def test_arrays_are_lattice_on_each_row(cellan, threads):
    expected = [fields(x) for x in one_by_one(cellan, CELLS, centrings=CENTRINGS)]
    assert sum(1 for x in expected if x[0] == "error") == 4
    assert rows_of(cellan, cellan.lattice_many(CELLS, centrings=CENTRINGS, threads=threads)) == expected


@pytest.mark.parametrize("threads", [1, 0])
def test_list_is_lattice_on_each_row(cellan, threads):
    expected = [fields(x) for x in one_by_one(cellan, CELLS, centrings=CENTRINGS)]
    got = cellan.lattice_many(CELLS, centrings=CENTRINGS, threads=threads, as_list=True)
    assert [fields(x) for x in got] == expected


def test_the_forms_of_the_arguments(cellan):
    """A sequence of six-tuples is an array; errors for every row or one row
    each; one centring letter for every row."""
    cells = [tuple(row) for row in CELLS[:60]]
    six = (0.002, 0.002, 0.002, 0.05, 0.05, 0.05)
    each = numpy.tile(six, (60, 1)) * numpy.linspace(0.5, 2.0, 60)[:, None]
    for errors in (None, six, each):
        for centrings in (None, "I", CENTRINGS[:60]):
            expected = [fields(x) for x in one_by_one(cellan, cells, errors, centrings)]
            got = cellan.lattice_many(cells, errors, centrings, threads=3, as_list=True)
            assert [fields(x) for x in got] == expected


def test_no_cells(cellan):
    assert cellan.lattice_many([], as_list=True) == []
    assert cellan.lattice_many(numpy.zeros((0, 6)))["valid"].shape == (0,)
