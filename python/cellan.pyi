"""Unit-cell analysis: the cellan program's run and its lattice answer."""
import os
from fractions import Fraction
from typing import Any, Optional, Sequence, Union

import numpy
import numpy.typing

__version__: str

BRAVAIS_TYPES: tuple[str, ...]     # ('aP', 'mP', 'mC', ..., 'cF'), by type_code
CRYSTAL_FAMILIES: tuple[str, ...]  # ('triclinic', ..., 'cubic'), by family_code

Cell = tuple[float, float, float, float, float, float]
Matrix = tuple[tuple[Fraction, Fraction, Fraction], tuple[Fraction, Fraction, Fraction],
               tuple[Fraction, Fraction, Fraction]]
Numbers = Union[Sequence[float], numpy.typing.ArrayLike]


class RunError(ValueError):
    """A run that failed, raised by run_deck(check=True); str() is the diagnostic."""
    result: RunResult


class RunResult:
    """What one run of a deck gives, as the program would."""
    @property
    def report(self) -> bytes: ...
    @property
    def console(self) -> str: ...
    @property
    def notes(self) -> list[str]: ...
    @property
    def diagnostic(self) -> Optional[str]: ...
    @property
    def summary(self) -> Optional[dict[str, Any]]: ...
    @property
    def summary_json(self) -> Optional[str]: ...
    @property
    def exit_status(self) -> int: ...


class Lattice:
    """The Bravais lattice of a cell within its errors."""
    @property
    def bravais_type(self) -> str: ...
    @property
    def type_code(self) -> int: ...
    @property
    def crystal_family(self) -> str: ...
    @property
    def rotation_count(self) -> int: ...
    @property
    def conventional_cell(self) -> Cell: ...
    @property
    def conventional_from_input(self) -> Matrix: ...
    @property
    def symmetrised_cell(self) -> Optional[Cell]: ...  # the conventional cell, symmetrised
    @property
    def niggli_cell(self) -> Cell: ...
    @property
    def niggli_from_input(self) -> Matrix: ...
    @property
    def candidates(self) -> list[dict[str, Any]]: ...  # the lattices within 3 degrees, listed when first read


def run_deck(deck: Union[str, bytes, os.PathLike[str]], *, notes: bool = True, summary: bool = True,
             deck_name: str = "deck.txt", report_name: str = "report.txt", check: bool = False) -> RunResult: ...


def lattice(cell: Numbers, errors: Optional[Numbers] = None, centring: str = "P") -> Lattice: ...


def lattice_many(cells: Numbers, errors: Optional[Numbers] = None,
                 centrings: Union[None, str, Sequence[str]] = None, threads: int = 0, *,
                 as_list: bool = False) -> Union[dict[str, Any], list[Union[Lattice, ValueError]]]: ...
