#!/usr/bin/env python3
"""Runs the seeded decks of deck_generator.py through two builds of cellan
and requires the same report bytes, console output, diagnostics and exit
status from both, each deck run twice: as it stands, and with --json, whose
summary (the lattice answers among it) must be the same bytes too.

    compare_builds.py REFERENCE CANDIDATE [--decks N] [--seed S] [--jobs J]

REFERENCE and CANDIDATE are commands (split like a shell line), so a
cross-built binary can be given with its emulator:
    "qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/cellan".
Each run gets the deck and report names as command-line substitutes and
blank console answers (with --typed-names: the two names typed at the
prompts and no arguments, as the library call takes them), in a directory
of its own with the same names for both builds. Exit status 0 when every
deck agrees, 1 otherwise.
"""

import argparse
import collections
import concurrent.futures
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deck_generator  # noqa: E402


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


TYPED_NAMES = False
# With --without-notes: what a change of the notes or of the JSON schema
# leaves alone, the exit status, the console, the report and the diagnostic
# of a failure, compared on plain runs, the note lines taken out.
WITHOUT_NOTES = False


def without_notes(err):
    return b"".join(line for line in err.splitlines(keepends=True) if not line.startswith(b"cellan: note: "))


def run(command, deck_text, scratch, with_summary):
    """One run, with or without the JSON summary."""
    os.makedirs(scratch)
    with open(os.path.join(scratch, "deck.txt"), "w", newline="") as f:
        f.write(deck_text)
    options = ["--json", "summary.json"] if with_summary else []
    try:
        if TYPED_NAMES:
            names, answers = [], b"deck.txt\nreport.txt\n"
        else:
            names, answers = ["deck.txt", "report.txt"], b"\n\n"
        p = subprocess.run(command + options + names, input=answers, cwd=scratch, capture_output=True, timeout=600)
        status = p.returncode
        out, err = p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        status, out, err = "timeout", b"", b""
    return status, out, err, read(os.path.join(scratch, "report.txt")), read(os.path.join(scratch, "summary.json"))


def outcome(status, err, report):
    """A coarse name for what the run did, to show what the decks cover."""
    text = (report or b"").decode("latin-1")
    diagnostic = err.decode("latin-1")
    if status != 0:
        if "READ(" in diagnostic:
            return "deck refused"
        return "arithmetic failure" if diagnostic else "failure"
    if "IRRELEVANT" in text:
        return "cell rejected"
    if "BUERGER" in text:
        return "Buerger test"
    if "MATRIX MULTIPLICITY" in text:
        return "matrix test"
    return "other sections"


def compare(index, deck_text, reference, candidate, root):
    names = ("exit status", "console", "diagnostics", "report", "JSON summary")
    differences = []
    for with_summary, suffix in ((False, ""),) if WITHOUT_NOTES else ((False, ""), (True, " (--json)")):
        where = "%05d%s-" % (index, "-json" if with_summary else "")
        a = run(reference, deck_text, os.path.join(root, where + "reference"), with_summary)
        b = run(candidate, deck_text, os.path.join(root, where + "candidate"), with_summary)
        if WITHOUT_NOTES:
            a = a[:2] + (without_notes(a[2]),) + a[3:]
            b = b[:2] + (without_notes(b[2]),) + b[3:]
        differences += [name + suffix for name, x, y in zip(names, a, b) if x != y]
        if not with_summary:
            plain = a
    return index, differences, outcome(plain[0], plain[2], plain[3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("reference")
    parser.add_argument("candidate")
    parser.add_argument("--decks", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", help="write the decks that differ into this directory")
    parser.add_argument("--typed-names", action="store_true",
                        help="type the names at the prompts instead of giving them as arguments")
    parser.add_argument("--without-notes", action="store_true",
                        help="compare plain runs only, without the note lines (for builds whose notes or JSON differ)")
    args = parser.parse_args()
    global TYPED_NAMES, WITHOUT_NOTES
    TYPED_NAMES = args.typed_names
    WITHOUT_NOTES = args.without_notes
    # Each run has a directory of its own: paths in the commands are taken
    # from here.
    def command(text):
        return [os.path.abspath(w) if os.path.isfile(w) else w for w in shlex.split(text)]
    reference, candidate = command(args.reference), command(args.candidate)
    decks = deck_generator.decks(args.seed, args.decks)
    failed = []
    outcomes = collections.Counter()
    with tempfile.TemporaryDirectory(prefix="cellan-differential-") as root:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(compare, i, d, reference, candidate, root) for i, d in enumerate(decks)]
            for f in concurrent.futures.as_completed(futures):
                index, differences, what = f.result()
                outcomes[what] += 1
                if differences:
                    failed.append((index, differences))
    for index, differences in sorted(failed)[:20]:
        print("deck %05d (seed %d): %s differ" % (index, args.seed, ", ".join(differences)))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, "deck-%05d.deck" % index), "w", newline="") as f:
                f.write(decks[index])
    print("decks by outcome: " + ", ".join("%s %d" % kv for kv in sorted(outcomes.items())))
    print("differential: %d passed, %d failed" % (len(decks) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
