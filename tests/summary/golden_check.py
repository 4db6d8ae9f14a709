#!/usr/bin/env python3
"""The JSON summary of two gallery decks held against stored golden files.

Each deck of GOLDEN runs through the built program with --json; its summary
and the stored file are parsed and compared as structures: the member names
of every object and their order, the type of every value (null, boolean,
number, string, array, object), the length of every array, and every value
(numbers as parsed, so 5 and 5.0 are the same number). The first path that
differs is named, for example

    silicon: $.lattice: member "candidates" is in the summary but not in the golden file

so that a change of the schema (a member added, renamed, moved or retyped)
fails here until it is made on purpose, by rewriting the golden files:

    golden_check.py CELLAN_BINARY EXAMPLES_DIR [EMULATOR ...]
    golden_check.py --regenerate CELLAN_BINARY EXAMPLES_DIR [EMULATOR ...]

The second form writes tests/summary/golden/NAME.json from the program's
output and checks nothing; review the difference (git diff) before
committing it.
"""
import json
import os
import subprocess
import sys
import tempfile

# Silicon runs every section (F centring, every switch 0); alpha-iron's
# range 3 defers the matrix test to the Niggli cell and leaves the user
# matrix and the Buerger test out (null sections).
GOLDEN = ("silicon", "alpha-iron")
GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


def summary_of(binary, emulator, deck):
    """The program's summary text of `deck`, run in a scratch directory."""
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run(emulator + [binary, "--json", "summary.json", os.path.abspath(deck), "report.txt"],
                           input=b"\n\n", capture_output=True, cwd=d, timeout=120)
        path = os.path.join(d, "summary.json")
        if not os.path.exists(path):
            raise SystemExit(f"{deck}: no summary written (exit status {r.returncode}): {r.stderr.decode()}")
        with open(path, encoding="utf-8") as f:
            return f.read()


def ordered_members(pairs):
    """An object as its list of (name, value) pairs: the order and any
    repeated name stay visible."""
    return ("object", pairs)


def parse(text):
    return json.loads(text, object_pairs_hook=ordered_members)


def kind(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    if isinstance(value, str):
        return "string"
    if isinstance(value, list):
        return "array"
    return "object"


def show(value):
    k = kind(value)
    if k == "object":
        return "an object"
    if k == "array":
        return f"an array of {len(value)}"
    return f"{k} {json.dumps(value)}"


def difference(golden, got, path="$"):
    """The first place where `got` differs from `golden`, as a message, or None."""
    if kind(golden) != kind(got):
        return f"{path}: the golden file holds {show(golden)}, the summary {show(got)}"
    if kind(golden) == "object":
        golden_names = [n for n, _ in golden[1]]
        got_names = [n for n, _ in got[1]]
        for names, which in ((golden_names, "golden file"), (got_names, "summary")):
            repeated = sorted({n for n in names if names.count(n) > 1})
            if repeated:
                return f"{path}: member \"{repeated[0]}\" appears twice in the {which}"
        for n in got_names:
            if n not in golden_names:
                return f"{path}: member \"{n}\" is in the summary but not in the golden file"
        for n in golden_names:
            if n not in got_names:
                return f"{path}: member \"{n}\" is in the golden file but not in the summary"
        if golden_names != got_names:
            return f"{path}: the members come in another order: golden {golden_names}, summary {got_names}"
        for (name, g), (_, o) in zip(golden[1], got[1]):
            d = difference(g, o, f"{path}.{name}")
            if d:
                return d
        return None
    if kind(golden) == "array":
        for i, (g, o) in enumerate(zip(golden, got)):
            d = difference(g, o, f"{path}[{i}]")
            if d:
                return d
        if len(golden) != len(got):
            return f"{path}: the golden file holds {len(golden)} elements, the summary {len(got)}"
        return None
    if golden != got:
        return f"{path}: the golden file holds {show(golden)}, the summary {show(got)}"
    return None


def planted_changes_are_found(golden):
    """The comparison itself: a member added, a value retyped, an element
    dropped and a member renamed in a copy of a golden file are each named
    at their path."""
    import copy
    problems = []

    def member(obj, name):
        return next(v for n, v in obj[1] if n == name)

    def expect(changed, path_start, what):
        d = difference(golden, changed)
        if not d or not d.startswith(path_start + ":"):
            problems.append(f"a planted change ({what}) was reported as {d!r}, not at {path_start}")

    added = copy.deepcopy(golden)
    member(added, "lattice")[1].append(("candidates", []))
    expect(added, "$.lattice", "a member added")
    retyped = copy.deepcopy(golden)
    pairs = member(retyped, "deck")[1]
    pairs[0] = (pairs[0][0], str(pairs[0][1]))
    expect(retyped, "$.deck.linesRead", "a number turned into a string")
    shorter = copy.deepcopy(golden)
    member(member(shorter, "deck"), "lines").pop()
    expect(shorter, "$.deck.lines", "an element dropped")
    renamed = copy.deepcopy(golden)
    renamed[1][0] = ("schemaName", renamed[1][0][1])
    expect(renamed, "$", "a member renamed")
    return problems


def main(argv):
    regenerate = argv[:1] == ["--regenerate"]
    if regenerate:
        argv = argv[1:]
    if len(argv) < 2:
        raise SystemExit(__doc__)
    binary, examples, emulator = os.path.abspath(argv[0]), argv[1], argv[2:]
    failures = []
    for name in GOLDEN:
        text = summary_of(binary, emulator, os.path.join(examples, name + ".deck"))
        golden_path = os.path.join(GOLDEN_DIR, name + ".json")
        if regenerate:
            os.makedirs(GOLDEN_DIR, exist_ok=True)
            with open(golden_path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            print(f"wrote {golden_path}")
            continue
        with open(golden_path, encoding="utf-8") as f:
            golden = parse(f.read())
        d = difference(golden, parse(text))
        if d:
            failures.append(f"{name}: {d}")
        failures += [f"{name}: {p}" for p in planted_changes_are_found(golden)]
    for f in failures:
        print(f)
    if not regenerate:
        print(f"{len(GOLDEN) - len(failures)} of {len(GOLDEN)} summaries match their golden files"
              + ("" if not failures else f"; after a deliberate change of the schema run {os.path.basename(__file__)}"
                 " --regenerate with the same arguments and review the difference"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
