"""run_deck gives the program's bytes: the report, the console text, the
notes and diagnostic of standard error, the exit status and the JSON summary,
on the gallery and on the differential's seeded decks."""
import concurrent.futures
import json
import os
import pytest

from conftest import BINARY, EXAMPLES, gallery, generated_decks, program_run, stderr_of

GALLERY = gallery()


def same_as_program(cellan, deck, with_summary):
    """The differences between run_deck and the program on one deck: the
    program run as a user runs it, no arguments, the two names typed; and,
    `with_summary`, once more with --json for the summary."""
    status, out, err, report, _ = program_run(deck)
    r = cellan.run_deck(deck)
    differences = []
    if r.exit_status != status:
        differences.append("exit status %d, program %d" % (r.exit_status, status))
    if r.console.encode("latin-1") != out:
        differences.append("console")
    if stderr_of(r) != err:
        differences.append("standard error")
    # A run that fails before the report's first record leaves no file.
    if r.report != (report or b""):
        differences.append("report")
    if with_summary and r.summary_json.encode("latin-1") != program_run(deck, summary=True)[4]:
        differences.append("summary")
    return differences


@pytest.mark.parametrize("name,deck,stored", GALLERY, ids=[g[0] for g in GALLERY])
def test_gallery(cellan, name, deck, stored):
    r = cellan.run_deck(deck)
    assert r.report == stored
    assert r.exit_status == 0 and r.diagnostic is None
    # The dict is parsed from the compact text, the text is the pretty one:
    # the same values.
    assert r.summary == json.loads(r.summary_json)
    assert same_as_program(cellan, deck, True) == []


def test_generated_decks(cellan):
    """The 1,000 seeded decks (every Bravais type, switch and range, failing,
    malformed and cut-short decks among them), run from several threads at
    once; every fifth also compares the JSON summary."""
    decks = generated_decks(1000)
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        found = list(pool.map(lambda i: (i, same_as_program(cellan, decks[i], i % 5 == 0)), range(len(decks))))
    failed = [(i, d) for i, d in found if d]
    assert failed == [], "%d of %d decks differ, first: %s" % (len(failed), len(decks), failed[:5])


def test_the_forms_of_a_deck_give_one_run(cellan, tmp_path):
    """bytes, str (Latin-1, one character a column) and a path to the file
    (a str is the deck's text, never a file name)."""
    with open(os.path.join(EXAMPLES, "quartz.deck"), "rb") as f:
        deck = f.read()
    path = tmp_path / "quartz.deck"
    path.write_bytes(deck)
    runs = [cellan.run_deck(deck), cellan.run_deck(deck.decode("latin-1")), cellan.run_deck(path)]
    for r in runs[1:]:
        assert (r.report, r.console, r.notes, r.diagnostic, r.summary, r.exit_status) == \
               (runs[0].report, runs[0].console, runs[0].notes, runs[0].diagnostic, runs[0].summary,
                runs[0].exit_status)


def test_what_is_asked_for(cellan):
    deck = GALLERY[0][1]
    full = cellan.run_deck(deck)
    bare = cellan.run_deck(deck, notes=False, summary=False)
    assert bare.notes == [] and bare.summary is None and bare.summary_json is None
    assert (bare.report, bare.console, bare.exit_status) == (full.report, full.console, full.exit_status)
    assert full.summary["schema"] == "cellan-summary"
    assert full.summary == json.loads(full.summary_json)


def test_console_answers(cellan):
    """The answers are echoed by the dialogue as typed, a long one cut to its
    first 20 characters with a note; the report does not depend on them."""
    r = cellan.run_deck(GALLERY[0][1], deck_name="alpha.deck", report_name="a-report-name-of-25-chars")
    assert " Input file : alpha.deck" in r.console
    assert "Opening file a-report-name-of-25-" in r.console
    assert any("a-report-name-of-25-" in n and "20 characters" in n for n in r.notes)
    assert r.report == GALLERY[0][2]
    # One character a byte, as in the deck.
    assert " Input file : \u00e4lpha.deck" in cellan.run_deck(GALLERY[0][1], deck_name="\u00e4lpha.deck").console
