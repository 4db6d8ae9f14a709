#!/usr/bin/env python3
"""The compact summary is the pretty one without the blanks and line ends of
its layout, byte for byte, and asking for it changes nothing else of a run.

Each deck runs through the library call twice (the in-memory program of
tests/differential, with --json and with --compact-json): the gallery decks,
the gallery decks under titles that need escapes (quotes, backslashes, a tab,
control characters, Latin-1 bytes), and seeded decks of deck_generator.py
(every Bravais type, failing and malformed decks among them). The compact
text must equal the pretty text with every blank, tab and line end outside
its strings taken out, as the batch once made it from the pretty text; the
report, the console, the diagnostics and the exit status must be the same
in both runs.

    compact_check.py [--decks N] [--seed S] IN_MEMORY EXAMPLES_DIR [EMULATOR ...]
"""
import argparse
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "differential"))
import deck_generator  # noqa: E402

# A string token, kept whole, or a run of the blanks a reader skips.
TOKEN_OR_BLANKS = re.compile(rb'("(?:[^"\\]|\\.)*")|[ \t\r\n]+', re.DOTALL)


def without_blanks(text):
    """The JSON text without the blanks between its tokens."""
    return TOKEN_OR_BLANKS.sub(lambda m: m.group(1) or b"", text)


def run(command, deck, option, scratch):
    """One run of `deck` (bytes) with the summary written after `option`."""
    os.makedirs(scratch)
    with open(os.path.join(scratch, "deck.txt"), "wb") as f:
        f.write(deck)
    p = subprocess.run(command + [option, "summary.json"], input=b"deck.txt\nreport.txt\n", cwd=scratch,
                       capture_output=True, timeout=600)
    outputs = {"status": p.returncode, "console": p.stdout, "diagnostics": p.stderr}
    for name in ("report.txt", "summary.json"):
        path = os.path.join(scratch, name)
        outputs[name] = open(path, "rb").read() if os.path.exists(path) else None
    return outputs


def check(command, name, deck, work):
    """What differs for one deck, or None."""
    pretty = run(command, deck, "--json", os.path.join(work, name, "pretty"))
    compact = run(command, deck, "--compact-json", os.path.join(work, name, "compact"))
    for key in ("status", "console", "diagnostics", "report.txt"):
        if pretty[key] != compact[key]:
            return f"{name}: the {key} differs with the compact summary"
    if pretty["summary.json"] is None or compact["summary.json"] is None:
        return f"{name}: no summary written"
    expected = without_blanks(pretty["summary.json"])
    if compact["summary.json"] != expected:
        got = compact["summary.json"]
        at = next((i for i, (x, y) in enumerate(zip(got, expected)) if x != y), min(len(got), len(expected)))
        return f"{name}: compact summary differs at byte {at}: {got[at - 40:at + 40]!r} against {expected[at - 40:at + 40]!r}"
    return None


def odd_title(deck, index):
    """The deck under a title that the summary must escape."""
    titles = [b'QUOTED "CELL" \\ BACKSLASH\tTAB', b"LATIN-1 \xe9\xe8\xff AND \x01\x1f CONTROLS", b'  "  ', b"\\\\\\"]
    lines = deck.split(b"\n", 1)
    return titles[index % len(titles)] + b"\n" + (lines[1] if len(lines) > 1 else b"")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("in_memory")
    parser.add_argument("examples")
    parser.add_argument("--decks", type=int, default=400)
    parser.add_argument("--seed", type=int, default=20261226)
    parser.add_argument("emulator", nargs=argparse.REMAINDER,
                        help="the emulator's command and its own options (qemu-aarch64 -L ...)")
    args = parser.parse_args()
    command = args.emulator + [os.path.abspath(args.in_memory)]

    cases = []
    for i, path in enumerate(sorted(glob.glob(os.path.join(args.examples, "*.deck")))):
        deck = open(path, "rb").read()
        name = os.path.basename(path)[:-5]
        cases.append((name, deck))
        cases.append((name + "-odd-title", odd_title(deck, i)))
    for i, text in enumerate(deck_generator.decks(args.seed, args.decks)):
        cases.append(("generated-%05d" % i, text.encode("latin-1")))

    failures = []
    with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(4) as pool:
        for problem in pool.map(lambda case: check(command, case[0], case[1], work), cases):
            if problem:
                failures.append(problem)
    for problem in failures[:20]:
        print(problem)
    print(f"{len(cases)} decks, {len(failures)} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
