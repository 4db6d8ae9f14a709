"""Bad input: the documented exception with the program's message, or, in a
batch, an error for its row alone."""
import math
import os

import numpy
import pytest

from conftest import EXAMPLES

with open(os.path.join(EXAMPLES, "template.deck"), "rb") as f:
    TEMPLATE = f.read()
LINES = TEMPLATE.split(b"\n")
GOOD = (5.0, 6.0, 7.0, 90.0, 100.0, 90.0)


def test_a_deck_cut_short(cellan):
    """The run fails as the program's does: exit status 1, its diagnostic
    naming the line, the records before it kept; check=True raises it."""
    deck = b"\n".join(LINES[:9]) + b"\n"
    r = cellan.run_deck(deck)
    assert r.exit_status == 1 and r.report.startswith(b" TEMPLATE DECK")
    assert "run-time error" in r.diagnostic and "line 10" in r.diagnostic
    with pytest.raises(cellan.RunError) as caught:
        cellan.run_deck(deck, check=True)
    assert isinstance(caught.value, ValueError)
    assert str(caught.value) == r.diagnostic.strip("\n")
    assert caught.value.result.report == r.report


def test_a_field_that_is_no_number(cellan):
    deck = TEMPLATE.replace(b"  5.000000 (11-20)", b"  5.0x0000 (11-20)")
    with pytest.raises(ValueError, match=r"line 8 .*columns 11-20 hold \"  5.0x0000\""):
        cellan.run_deck(deck, check=True)


@pytest.mark.parametrize("call,exception,message", [
    (lambda c, tmp: c.run_deck(tmp / "missing.deck"), FileNotFoundError, "missing.deck"),
    (lambda c, tmp: c.run_deck(tmp), IsADirectoryError, ""),
    (lambda c, tmp: c.run_deck("TITLE \u212b\n"), UnicodeEncodeError, "latin-1"),
    (lambda c, tmp: c.run_deck(TEMPLATE, deck_name="a\nb"), ValueError, "one console line"),
    (lambda c, tmp: c.run_deck(12), TypeError, "str, bytes or a path"),
])
def test_run_deck_arguments(cellan, tmp_path, call, exception, message):
    with pytest.raises(exception, match=message):
        call(cellan, tmp_path)
    assert issubclass(FileNotFoundError, OSError) and issubclass(UnicodeEncodeError, ValueError)


@pytest.mark.parametrize("cell,errors,centring,exception,message", [
    ((5.0, 6.0, math.nan, 90.0, 100.0, 90.0), None, "P", ValueError, "c = nan is not a finite number"),
    ((5.0, 6.0, 7.0, 90.0, math.inf, 90.0), None, "P", ValueError, "beta = inf is not a finite number"),
    ((-5.0, 6.0, 7.0, 90.0, 100.0, 90.0), None, "P", ValueError, "a = -5 angstrom is shorter than 1 angstrom"),
    ((5.0, 6.0, 7.0, 90.0, 100.0, 175.0), None, "P", ValueError, "gamma = 175 degrees is outside 10 to 170"),
    ((5.0, 6.0, 7.0, 90.0, 100.0), None, "P", ValueError, "six numbers are needed .*got 5"),
    (((5.0, 6.0, 7.0), (90.0, 100.0, 90.0)), None, "P", ValueError, "got 2"),
    (GOOD, (0.01, 0.01, 0.01, 0.1, 0.1), "P", ValueError, "errors: six numbers"),
    (GOOD, (0.01, 0.01, -0.01, 0.1, 0.1, 0.1), "P", ValueError, "the error of c = -0.01 is negative"),
    (GOOD, (0.01, 0.01, math.nan, 0.1, 0.1, 0.1), "P", ValueError, "the error of c = nan is not a finite"),
    (GOOD, None, "R", ValueError, "'R' is none of P, C, I and F"),
    (GOOD, None, 1, TypeError, "centring"),
    ((5.0, 5.0, 5.0, 120.0, 120.0, 120.0), None, "P", ValueError, "no lattice"),
    ("5 6 7 90 100 90", None, "P", TypeError, "not a string"),
    ((5.0, 6.0, 7.0, "x", 100.0, 90.0), None, "P", TypeError, ""),
])
def test_lattice_refuses(cellan, cell, errors, centring, exception, message):
    with pytest.raises(exception, match=message):
        cellan.lattice(cell, errors, centring)


def test_lattice_many_gives_errors_by_row(cellan):
    cells = numpy.array([GOOD, (5.0, 6.0, math.nan, 90.0, 100.0, 90.0), GOOD, (-5.0, 6.0, 7.0, 90.0, 100.0, 90.0)])
    arrays = cellan.lattice_many(cells)
    assert arrays["valid"].tolist() == [True, False, True, False]
    assert sorted(arrays["errors"]) == [1, 3]
    assert "c = nan is not a finite number" in arrays["errors"][1]
    assert arrays["type_code"][1] == -1 and numpy.isnan(arrays["conventional_cell"][1]).all()
    listed = cellan.lattice_many(cells, as_list=True)
    assert isinstance(listed[3], ValueError) and "shorter than 1 angstrom" in str(listed[3])
    assert listed[0].bravais_type == listed[2].bravais_type == "mP"


@pytest.mark.parametrize("arguments,exception,message", [
    (dict(cells=numpy.zeros((3, 5))), ValueError, r"an \(N, 6\) array is needed .*got shape \(3, 5\)"),
    (dict(cells=numpy.zeros(6)), ValueError, r"got shape \(6,\)"),
    (dict(cells=numpy.zeros((2, 3, 6))), ValueError, r"got shape \(2, 3, 6\)"),
    (dict(cells=[GOOD, GOOD], errors=numpy.ones((3, 6))), ValueError, "one row for every cell"),
    (dict(cells=[GOOD, GOOD], centrings=["P"]), ValueError, "one letter for every cell"),
    (dict(cells=[GOOD, GOOD], centrings=["P", "Q"]), ValueError, "'Q' is none of P, C, I and F"),
    (dict(cells=[GOOD], threads=-1), ValueError, "threads"),
    (dict(cells=[["a"] * 6]), TypeError, "array of numbers"),
])
def test_lattice_many_refuses_the_whole_call(cellan, arguments, exception, message):
    with pytest.raises(exception, match=message):
        cellan.lattice_many(**arguments)
