#!/usr/bin/env python3
"""Runs the seeded decks of deck_generator.py through two builds of cellan
and requires the same report bytes, console output, diagnostics and exit
status from both, and the same JSON summary (--json) on every other deck.

    compare_builds.py REFERENCE CANDIDATE [--decks N] [--seed S] [--jobs J] [--lattice-apart]

REFERENCE and CANDIDATE are commands (split like a shell line), so a
cross-built binary can be given with its emulator:
    "qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/cellan".
Each run gets the deck and report names as command-line substitutes and
blank console answers, in a directory of its own with the same names for
both builds. With --lattice-apart the JSON lattice member (double
precision through the platform's libm) is compared apart: on a deck where it
differs, the notes may differ too (on standard error and in the summary),
since notes are drawn from it; such decks are counted, not failed, and all
else must still agree. Exit status 0 when every deck agrees, 1 otherwise.
"""

import argparse
import collections
import concurrent.futures
import json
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


def run(command, deck_text, scratch, with_summary):
    """One run; every other deck also asks for the JSON summary."""
    os.makedirs(scratch)
    with open(os.path.join(scratch, "deck.txt"), "w", newline="") as f:
        f.write(deck_text)
    options = ["--json", "summary.json"] if with_summary else []
    try:
        p = subprocess.run(command + options + ["deck.txt", "report.txt"], input=b"\n\n", cwd=scratch,
                           capture_output=True, timeout=600)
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


NOTE = b"cellan: note: "


def lattice_apart(a, b):
    """a and b with the lattice member set aside; whether it differed. Where
    it differed, the notes are set aside too."""
    try:
        sa, sb = json.loads(a[4]), json.loads(b[4])
    except (TypeError, ValueError):
        return a, b, False
    if sa.pop("lattice", None) == sb.pop("lattice", None):
        return a, b, False  # the whole summaries' bytes are compared
    for s in (sa, sb):
        s.pop("notes", None)

    def keep(err):
        return b"".join(line for line in err.splitlines(True) if not line.startswith(NOTE))
    rest = lambda x: json.dumps(x, sort_keys=True)
    return (a[0], a[1], keep(a[2]), a[3], rest(sa)), (b[0], b[1], keep(b[2]), b[3], rest(sb)), True


def compare(index, deck_text, reference, candidate, root, apart):
    a = run(reference, deck_text, os.path.join(root, "%05d-reference" % index), index % 2 == 1)
    b = run(candidate, deck_text, os.path.join(root, "%05d-candidate" % index), index % 2 == 1)
    what = outcome(a[0], a[2], a[3])
    lattice_differs = False
    if apart:
        if a[4] is None and a[2] != b[2]:
            # Without a summary the lattice is not seen: the deck runs again
            # with one on both sides to learn whether it differs.
            sa = run(reference, deck_text, os.path.join(root, "%05d-reference-json" % index), True)[4]
            sb = run(candidate, deck_text, os.path.join(root, "%05d-candidate-json" % index), True)[4]
            a, b = a[:4] + (sa,), b[:4] + (sb,)
        a, b, lattice_differs = lattice_apart(a, b)
    names = ("exit status", "console", "diagnostics", "report", "JSON summary")
    differences = [name for name, x, y in zip(names, a, b) if x != y]
    return index, differences, what, lattice_differs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("reference")
    parser.add_argument("candidate")
    parser.add_argument("--decks", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", help="write the decks that differ into this directory")
    parser.add_argument("--lattice-apart", action="store_true",
                        help="compare the JSON lattice member, and the notes drawn from it, apart; count its differences")
    args = parser.parse_args()
    # Each run has a directory of its own: paths in the commands are taken
    # from here.
    def command(text):
        return [os.path.abspath(w) if os.path.isfile(w) else w for w in shlex.split(text)]
    reference, candidate = command(args.reference), command(args.candidate)
    decks = deck_generator.decks(args.seed, args.decks)
    failed = []
    outcomes = collections.Counter()
    member_differs = 0
    with tempfile.TemporaryDirectory(prefix="cellan-differential-") as root:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(compare, i, d, reference, candidate, root, args.lattice_apart)
                       for i, d in enumerate(decks)]
            for f in concurrent.futures.as_completed(futures):
                index, differences, what, member = f.result()
                outcomes[what] += 1
                member_differs += member
                if differences:
                    failed.append((index, differences))
    for index, differences in sorted(failed)[:20]:
        print("deck %05d (seed %d): %s differ" % (index, args.seed, ", ".join(differences)))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, "deck-%05d.deck" % index), "w", newline="") as f:
                f.write(decks[index])
    print("decks by outcome: " + ", ".join("%s %d" % kv for kv in sorted(outcomes.items())))
    if args.lattice_apart:
        print("JSON lattice member: differs on %d decks (counted apart)" % member_differs)
    print("differential: %d passed, %d failed" % (len(decks) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
