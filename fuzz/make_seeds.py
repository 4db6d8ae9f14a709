#!/usr/bin/python3
"""Writes the seed decks of fuzz/corpus: one deck for each path through a
run (every phase, every centring, the deferred test, the Buerger test, the
failures), in the layout that cellan_deck.py writes. Run it again after a
change to the deck layout; the fuzz targets also read examples/silicon.deck.

Then the seeds of the library call's target (fuzz/corpus_analyse, in the
layout analyse_fuzz.cpp decodes: an options byte, the two answers ended by
zero bytes, the deck; or, for a connected run, the console text, the file
names and a connections byte before the deck) and of the command line's (fuzz/corpus_command_line,
the arguments between zero bytes), and of the lattice of a cell given as
numbers (fuzz/corpus_lattice)."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(here, "..", "tests", "crosscheck"))
from cellan_deck import deck_text  # noqa: E402

CUBE = (5.0, 5.0, 5.0, 90.0, 90.0, 90.0)
SEEDS = {
    "all_phases_triclinic": dict(cell=(5.0, 5.5, 6.0, 112.0, 113.0, 114.0), switches="000001",
                                 limits=(2, 2, 2), d_min=1.0),
    "c_monoclinic_buerger": dict(cell=(10.0, 6.0, 8.0, 90.0, 105.0, 90.0), switches="111100",
                                 centring=2),
    "i_cube_matrix_test": dict(cell=(4.0, 4.0, 4.0, 90.0, 90.0, 90.0), switches="110111", centring=3),
    "f_cube_range_2": dict(cell=(4.0, 4.0, 4.0, 90.0, 90.0, 90.0), switches="110112", centring=4),
    "hexagonal_reflections": dict(cell=(3.0, 3.0, 5.0, 90.0, 90.0, 120.0), switches="011111",
                                  limits=(3, 3, 2), d_min=0.8),
    "rejected_short_axis": dict(cell=(0.5, 5.0, 5.0, 90.0, 90.0, 90.0), switches="000000"),
    "deferred_range_3": dict(cell=(4.0, 5.0, 6.0, 90.0, 100.0, 90.0), switches="110113"),
    "deferred_by_angle": dict(cell=(4.0, 5.0, 6.0, 29.99, 90.0, 90.0), switches="110101"),
    "user_matrix": dict(cell=(4.0, 4.0, 6.0, 90.0, 90.0, 90.0), switches="101111",
                        matrix=((0.5, 0.5, 0.0), (-0.5, 0.5, 0.0), (0.0, 0.0, 1.0))),
    "negative_d_min": dict(cell=CUBE, switches="011111", limits=(1, 1, 1), d_min=-1.0, centring=4),
    "range_0_failure": dict(cell=CUBE, switches="110110"),
    "flat_cell_failure": dict(cell=(5.0, 5.0, 5.0, 40.0, 40.0, 80.0), switches="000001"),
    "buerger_mode_from_deck": dict(cell=CUBE, switches="110181"),
    "rhombohedral_all_phases": dict(cell=(6.0, 6.0, 6.0, 60.0, 60.0, 60.0), switches="000001",
                                    limits=(2, 2, 2), d_min=1.5, errors=(0.01,) * 3 + (0.1,) * 3),
    "long_axis": dict(cell=(120.0, 5.0, 7.0, 90.0, 95.0, 90.0), switches="111101"),
    "crlf_line_ends": dict(cell=CUBE, switches="011111", limits=(1, 1, 1), line_end="\r\n"),
}


def main():
    out = os.path.join(here, "corpus")
    os.makedirs(out, exist_ok=True)
    for name, fields in SEEDS.items():
        text = deck_text(**fields)
        if name == "rejected_short_axis":
            text = "".join(text.splitlines(True)[:12])  # a rejected deck needs only 12 lines
        with open(os.path.join(out, name + ".deck"), "w", newline="") as f:
            f.write(text)
    # Fields in the other forms the reader accepts: no decimal point, an
    # exponent, a comma ending a field early, tabs.
    text = deck_text(cell=CUBE, switches="0\t1111", limits=(1, 1, 1)).splitlines(True)
    text[7] = "CELL      5.0," + " " * 10 + "0.5E1".rjust(10) + " " * 10 + "50.0D-1".rjust(10) + "\n"
    text[8] = "ANGLES" + "9.0E+1".rjust(14) + "90000000".rjust(20) + "+90.0".rjust(20) + "\n"
    with open(os.path.join(out, "field_forms.deck"), "w", newline="") as f:
        f.write("".join(text))

# The options byte of fuzz_analyse, and the connections byte of a
# connected run: the deck's fault, the report's, and their parameter P.
NOTES, SUMMARY, AGAIN, CONNECTED, SUMMARY_VALUES, KEEP_LINE_ENDS = 0x01, 0x02, 0x04, 0x08, 0x10, 0xE0
EVERYTHING = NOTES | SUMMARY | AGAIN
DECK_IN_PIECES, DECK_NOT_OPENED, DECK_READ_REFUSED = 1, 2, 3
REPORT_REFUSES_WRITES, REPORT_FULL, REPORT_CLOSE_REFUSED, REPORT_NOT_OPENED = 1 << 2, 2 << 2, 3 << 2, 4 << 2
CONSOLE_ON_DESCRIPTORS = 5 << 2


def parameter(p):
    return p << 5

# Answers beside the silicon deck: blank, cut, odd and refused ones, and
# each option alone.
ANSWER_SEEDS = {
    "blank_deck_answer": (EVERYTHING, b"", b"run.report"),
    "blank_answers": (EVERYTHING, b"", b""),
    "long_answers": (EVERYTHING, b"   a/rather/long/path/to/the.deck", b"a-report-name-longer-than-twenty.txt"),
    "odd_answers": (EVERYTHING, b'd\xe9"ck\\\t\x01\x7f', b"r\xff\x1a  "),
    "line_end_in_answer": (EVERYTHING | KEEP_LINE_ENDS, b"run\r\n.deck", b"run.report"),
    "notes_only": (NOTES | AGAIN, b"run.deck", b"run.report"),
    "summary_only": (SUMMARY | AGAIN, b"run.deck", b"run.report"),
    "summary_values_only": (SUMMARY_VALUES | AGAIN, b"run.deck", b"run.report"),
    "neither": (0, b"run.deck", b"run.report"),
}

# Connected runs beside the silicon deck: the console text, the command
# line's file names (between LFs), the connections byte.
CONNECTED_SEEDS = {
    "connected": (EVERYTHING, b"run.deck\nrun.report\n", b"", 0),
    "connected_arguments": (EVERYTHING, b"\n\n", b"run.deck\nrun.report", 0),
    "connected_last_line_unended": (EVERYTHING, b"run.deck\nrun.report", b"", 0),
    "connected_asked_again": (EVERYTHING, b"\n   \n\nrun.deck\n\nrun.report\n", b"run.deck", 0),
    "connected_crlf_typed": (EVERYTHING, b"run.deck\r\nrun.report\r\n", b"", 0),
    "connected_console_ends": (EVERYTHING, b"run.deck\n", b"", 0),
    "console_on_descriptors": (NOTES | SUMMARY, b"\n  \nrun.deck\r\nrun.report", b"", CONSOLE_ON_DESCRIPTORS),
    "deck_in_pieces": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", DECK_IN_PIECES | parameter(2)),
    "deck_not_opened": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", DECK_NOT_OPENED),
    "deck_read_refused": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", DECK_READ_REFUSED | parameter(3)),
    "report_refuses_writes": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", REPORT_REFUSES_WRITES),
    "report_full": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", REPORT_FULL | parameter(2)),
    "report_close_refused": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", REPORT_CLOSE_REFUSED),
    "report_not_opened": (NOTES | SUMMARY, b"run.deck\nrun.report\n", b"", REPORT_NOT_OPENED),
}

COMMAND_LINE_SEEDS = {
    "help": ["--help"],
    "short_help": ["-h"],
    "version": ["--version"],
    "files": ["deck", "report"],
    "json_then_files": ["--json", "s.json", "deck", "report"],
    "json_twice": ["--json", "a.json", "--json", "b.json", "--", "--odd.deck"],
    "json_empty_file": ["--json", "", "deck"],
    "json_takes_an_option": ["--json", "--help"],
    "end_of_options": ["--", "--version", "report"],
    "unknown_option": ["--verbose", "deck"],
    "option_after_a_file": ["deck", "--version"],
    "help_beside_a_file": ["--help", "deck"],
}


def analyse_seed(options, deck_answer, report_answer, deck):
    return bytes([options]) + deck_answer + b"\0" + report_answer + b"\0" + deck


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def analyse_seeds():
    out = os.path.join(here, "corpus_analyse")
    os.makedirs(out, exist_ok=True)
    decks = sorted(os.path.join(here, "corpus", n) for n in os.listdir(os.path.join(here, "corpus")))
    decks.append(os.path.join(here, "..", "examples", "silicon.deck"))
    for path in decks:
        with open(path, "rb") as f:
            deck = f.read()
        name = os.path.splitext(os.path.basename(path))[0]
        write_bytes(os.path.join(out, name),
                    analyse_seed(EVERYTHING | SUMMARY_VALUES, b"run.deck", b"run.report", deck))
    with open(decks[-1], "rb") as f:
        silicon = f.read()
    for name, (options, deck_answer, report_answer) in ANSWER_SEEDS.items():
        write_bytes(os.path.join(out, name), analyse_seed(options, deck_answer, report_answer, silicon))
    for name, (options, console, arguments, connections) in CONNECTED_SEEDS.items():
        write_bytes(os.path.join(out, name),
                    analyse_seed(options | CONNECTED, console, arguments, bytes([connections]) + silicon))


# The lattice of a cell given as numbers: a centring code, the cell and
# its errors, as fuzz_lattice_answer decodes them (the byte, then twelve
# little-endian doubles).
LATTICE_SEEDS = {
    "copper_f": (4, (3.6149,) * 3 + (90.0,) * 3, (0.0036149,) * 3 + (0.1,) * 3),
    "copper_f_exact": (4, (3.6149,) * 3 + (90.0,) * 3, (0.0,) * 6),
    "corundum_rhombohedral": (1, (5.1284, 5.1284, 5.1284, 55.28, 55.28, 55.28), (0.005,) * 3 + (0.05,) * 3),
    "quartz_hexagonal": (1, (4.9134, 4.9134, 5.4052, 90.0, 90.0, 120.0), (0.001,) * 3 + (0.01,) * 3),
    "zircon_i_tetragonal": (3, (6.6042, 6.6042, 5.9796, 90.0, 90.0, 90.0), (0.001,) * 3 + (0.1,) * 3),
    "gypsum_c_monoclinic": (2, (6.2845, 15.2079, 5.679233, 90.0, 114.107454, 90.0), (0.001,) * 3 + (0.1,) * 3),
    "kyanite_triclinic": (1, (5.5724, 7.1262, 7.852, 73.97, 89.99, 78.89), (0.001,) * 3 + (0.1,) * 3),
    "near_cube_wide_errors": (1, (4.0, 4.01, 3.99, 90.5, 89.5, 90.2), (0.5,) * 3 + (5.0,) * 3),
    "flat": (1, (5.0, 5.0, 5.0, 40.0, 40.0, 80.0), (0.005,) * 3 + (0.1,) * 3),
    "no_centring": (5, (5.0, 6.0, 7.0, 90.0, 90.0, 90.0), (0.005,) * 3 + (0.1,) * 3),
}


def lattice_seeds():
    import struct
    out = os.path.join(here, "corpus_lattice")
    os.makedirs(out, exist_ok=True)
    for name, (code, cell, errors) in LATTICE_SEEDS.items():
        write_bytes(os.path.join(out, name), bytes([code]) + struct.pack("<12d", *cell, *errors))


def command_line_seeds():
    out = os.path.join(here, "corpus_command_line")
    os.makedirs(out, exist_ok=True)
    for name, arguments in COMMAND_LINE_SEEDS.items():
        write_bytes(os.path.join(out, name), "\0".join(arguments).encode())


if __name__ == "__main__":
    main()
    analyse_seeds()
    command_line_seeds()
    lattice_seeds()
