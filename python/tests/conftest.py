"""What the module's tests share: the built program, the gallery, the seeded
decks of the differential, and one run of the program as a user makes it."""
import os
import subprocess
import sys
import tempfile

import pytest

SOURCE_DIR = os.environ.get("CELLAN_SOURCE_DIR",
                            os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BINARY = os.path.abspath(os.environ.get("CELLAN_BINARY", os.path.join(SOURCE_DIR, "build", "cellan")))
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "differential"))
import deck_generator  # noqa: E402

# The seed of the differential's decks (compare_builds.py's default).
SEED = 20261222


def gallery():
    """(name, deck bytes, stored report bytes) of every deck in examples/."""
    out = []
    for name in sorted(os.listdir(EXAMPLES)):
        if name.endswith(".deck"):
            stem = name[:-5]
            with open(os.path.join(EXAMPLES, name), "rb") as f:
                deck = f.read()
            with open(os.path.join(EXAMPLES, stem + ".report"), "rb") as f:
                report = f.read()
            out.append((stem, deck, report))
    return out


def generated_decks(count):
    """The differential's first `count` seeded decks, as bytes."""
    return [d.encode("latin-1") for d in deck_generator.decks(SEED, count)]


def program_run(deck, summary=False):
    """The program on `deck`, the two names typed as console answers, no
    arguments (with --json summary.json when `summary`): (exit status,
    stdout, stderr, report bytes or None, summary text or None)."""
    env = {k: v for k, v in os.environ.items() if k != "CELLAN_NOTES"}
    with tempfile.TemporaryDirectory(prefix="cellan-python-test-") as scratch:
        with open(os.path.join(scratch, "deck.txt"), "wb") as f:
            f.write(deck)
        options = ["--json", "summary.json"] if summary else []
        p = subprocess.run([BINARY] + options, input=b"deck.txt\nreport.txt\n", cwd=scratch, capture_output=True,
                           env=env, timeout=600)
        found = []
        for name in ("report.txt", "summary.json"):
            path = os.path.join(scratch, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    found.append(f.read())
            else:
                found.append(None)
        return p.returncode, p.stdout, p.stderr, found[0], found[1]


def stderr_of(result):
    """What the program writes on standard error for a run: the notes with
    their prefix, then the diagnostic."""
    text = "".join("cellan: note: %s\n" % n for n in result.notes) + (result.diagnostic or "")
    return text.encode("latin-1")


@pytest.fixture(scope="session")
def cellan():
    import cellan as module
    return module
