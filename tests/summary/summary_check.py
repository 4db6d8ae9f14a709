#!/usr/bin/env python3
"""End-to-end checks of the JSON summary (--json FILE) against the report.

Runs the built program on every gallery deck with --json, parses the summary
back and requires each value to equal the report's printed value within the
report's rounding (half a unit of the last printed decimal), the notes to be
the notes on standard error, and the lattice to be the material's Bravais
lattice. Then a failing run, a rejected cell and an unwritable summary file.

    summary_check.py CELLAN_BINARY EXAMPLES_DIR [EMULATOR ...]
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

BINARY, EXAMPLES = sys.argv[1], sys.argv[2]
EMULATOR = sys.argv[3:]

# The Bravais lattice of each gallery material.
GALLERY = {
    "alpha-iron": "cI", "alpha-uranium": "oC", "corundum": "hR", "forsterite": "oP", "gypsum": "mC",
    "kyanite": "aP", "magnesium": "hP", "quartz": "hP", "rutile": "tP", "silicon": "cF",
    "sodium-chloride": "cF", "template": "mP", "zircon": "tI",
}
ROTATIONS = {"aP": 1, "mP": 2, "mC": 2, "oP": 4, "oC": 4, "oI": 4, "oF": 4, "tP": 8, "tI": 8, "hR": 6, "hP": 12,
             "cP": 24, "cI": 24, "cF": 24}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


runs = 0


def run(arguments, directory, env=None):
    global runs
    runs += 1
    return subprocess.run(EMULATOR + [BINARY] + arguments, input=b"\n\n", capture_output=True, cwd=directory,
                          env=env, timeout=120)


def numbers(line):
    return [float(x) for x in line.split()]


def asFloat(x):
    """The single-precision value that the summary's shortest text stands for."""
    return struct.unpack("f", struct.pack("f", x))[0]


def close(value, printed, decimals, what, single=True):
    if single:
        value = asFloat(value)
    check(abs(value - printed) <= 0.5 * 10 ** -decimals * (1 + 1e-6) + 1e-12 * abs(printed),
          f"{what}: summary {value!r}, report {printed!r}")


def closeCell(cell, lines, decimals, what):
    lengths, angles = numbers(lines[0]), numbers(lines[1])
    for name, printed in zip(("a", "b", "c", "alpha", "beta", "gamma"), lengths + angles):
        close(cell[name], printed, decimals, f"{what} {name}")


def after(records, heading, count, start=0):
    at = next(i for i in range(start, len(records)) if records[i].startswith(heading))
    return records[at + 1:at + 1 + count], at


def gallery(name, directory):
    deck = os.path.join(EXAMPLES, name + ".deck")
    r = run(["--json", "summary.json", deck, "report.txt"], directory)
    check(r.returncode == 0, f"{name}: exit status {r.returncode}")
    with open(os.path.join(directory, "report.txt"), "rb") as f:
        report = f.read()
    with open(os.path.join(EXAMPLES, name + ".report"), "rb") as f:
        check(report == f.read(), f"{name}: the report differs from the stored one")
    with open(os.path.join(directory, "summary.json"), encoding="utf-8") as f:
        s = json.load(f)
    records = report.decode("latin-1").split("\r\n")
    what = name

    check(s["schema"] == "cellan-summary" and s["version"] == 2, f"{what}: schema")
    check(s["end"] == {"status": "normal", "exitStatus": 0, "failure": None}, f"{what}: end {s['end']}")
    stderrNotes = [l[len("cellan: note: "):] for l in r.stderr.decode().splitlines() if l.startswith("cellan: note: ")]
    check(s["notes"] == stderrNotes, f"{what}: notes")
    with open(deck, encoding="latin-1") as f:
        deckLines = f.read().splitlines()
    check(s["deck"]["lines"] == deckLines[:s["deck"]["linesRead"]], f"{what}: deck lines")
    title = next(x for x in s["deck"]["fields"] if x["name"] == "title")
    check(title["line"] == 1 and records[0] == " " + title["value"], f"{what}: title")

    cellLines, _ = after(records, " CELL PARAMETERS IN DIRECT SPACE", 2)
    closeCell(s["cell"], cellLines, 6, f"{what}: cell")
    errorLines, _ = after(records, " ERRORS ON THE UNIT CELL PARAMETERS", 2)
    closeCell(s["errors"], errorLines, 6, f"{what}: errors")
    volume = next(l for l in records if l.startswith(" CELL VOLUME ="))
    close(s["volume"], float(volume.split()[3]), 3, f"{what}: volume")
    star, _ = after(records, " CELL PARAMETERS IN RECIPROCAL SPACE", 2)
    rc = s["reciprocalCell"]
    closeCell({"a": rc["aStar"], "b": rc["bStar"], "c": rc["cStar"], "alpha": rc["alphaStar"], "beta": rc["betaStar"],
               "gamma": rc["gammaStar"]}, star, 6, f"{what}: reciprocal cell")

    if s["reflections"] is not None:
        entry = re.compile(r"^     [ 0-9]{5}     [- 0-9]{3}     [- 0-9]{3}     [- 0-9]{3}     [ .0-9]{10}     [ .0-9]{7}$")
        listed = [l for l in records if entry.match(l)]
        entries = s["reflections"]["list"]
        check(len(entries) == len(listed), f"{what}: {len(entries)} reflections, {len(listed)} listed")
        for e, l in zip(entries, listed):
            n, h, k, l_, d, theta = l.split()
            check((e["number"], e["h"], e["k"], e["l"]) == (int(n), int(h), int(k), int(l_)), f"{what}: entry {n}")
            close(e["d"], float(d), 5, f"{what}: d of entry {n}")
            close(e["theta"], float(theta), 4, f"{what}: theta of entry {n}")
        groups = [l for l in records if "CORRESPOND  TO THE SAME D NUMBER" in l]
        for g in groups:
            size, number = int(g.split()[0]), int(g.split()[-1])
            check(sum(1 for e in entries if e["group"] == number) == size, f"{what}: group {number}")
    else:
        check(not any("MULTIPLICITY TEST   <<<" in l for l in records), f"{what}: a listing without reflections")

    if s["userMatrix"] is not None:
        rows, _ = after(records, " CALCULATED UNIT CELL PARAMETERS", 2)
        closeCell(s["userMatrix"]["cell"], rows, 4, f"{what}: user matrix cell")

    test = s["matrixTest"]
    summaries = [i for i, l in enumerate(records) if l.endswith(" MATRICES HAVE BEEN TESTED")]
    if test is not None and test["mode"] == "multiplicity":
        at = summaries[0]
        check(test["matricesTested"] == int(records[at].split()[0]), f"{what}: matrices tested")
        count = next(l for l in records if l.endswith(" MATRICES LEAVE THE CELL UNCHANGED"))
        check(test["cellPreservingCount"] == int(count.split()[0]) == len(test["matrices"]), f"{what}: count")
        mean, _ = after(records, " MEAN UNIT CELL VALUES", 2)
        closeCell(test["meanCell"], mean, 4, f"{what}: mean cell")
        blocks = [i for i, l in enumerate(records) if l.startswith(" THE FOLLOWING MATRIX LEAVE THE CELL")]
        for b, m in zip(blocks, test["matrices"]):
            row1, row2, row3 = numbers(records[b + 1]), numbers(records[b + 2]), numbers(records[b + 3])
            check([row1[:3], row2[:3], row3] == m["matrix"], f"{what}: matrix at record {b}")
            closeCell(m["cell"], [" ".join(map(str, row1[3:])), " ".join(map(str, row2[3:]))], 4,
                      f"{what}: matrix cell at record {b}")
    if s["niggli"] is not None:
        cellLines, _ = after(records, " UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL", 2)
        closeCell(s["niggli"]["cell"], cellLines, 4, f"{what}: Niggli cell")
        check(s["niggli"]["end"] == ("closed loop" if any("CLOSED LOOP" in l for l in records) else "reduced"),
              f"{what}: Niggli end")
    if s["buergerTest"] is not None:
        count = next(l for l in records if l.endswith(" MATRICES LEAVE THE AXES UNCHANGED "))
        check(s["buergerTest"]["axisPreservingCount"] == int(count.split()[0]) == len(s["buergerTest"]["matrices"]),
              f"{what}: Buerger count")
        deviations = [float(l.split()[6][:-7]) for l in records if l.startswith(" THE DEVIATION OF THIS CELL IS")]
        for m, printed in zip(s["buergerTest"]["matrices"], deviations):
            close(m["deviation"], printed, 2, f"{what}: deviation")

    lattice = s["lattice"]
    check(lattice["bravaisType"] == GALLERY[name], f"{what}: lattice {lattice['bravaisType']}, not {GALLERY[name]}")
    check(lattice["rotationCount"] == ROTATIONS[GALLERY[name]], f"{what}: rotation count")
    checkCandidates(lattice, what)


def checkCandidates(lattice, what):
    """The answer is the first candidate within the errors, the rows go from
    the most rotations down, and the triclinic row, the cell itself, ends
    them with a misfit of 0 (to the rounding of the change of axes)."""
    rows = lattice["candidates"]
    within = [c for c in rows if c["withinErrors"]]
    check(within and within[0]["bravaisType"] == lattice["bravaisType"], f"{what}: the answer is not the first fit")
    check(within and within[0]["symmetrisedCell"] == lattice["symmetrisedCell"], f"{what}: symmetrised cell")
    orders = [ROTATIONS[c["bravaisType"]] for c in rows]
    check(orders == sorted(orders, reverse=True), f"{what}: candidates out of order {orders}")
    check(rows[-1]["bravaisType"] == "aP" and rows[-1]["misfit"] < 1e-6, f"{what}: the triclinic row")
    check(all(0 <= c["deviation"] <= 3 for c in rows), f"{what}: a deviation beyond 3 degrees")
    check(all(c["withinErrors"] == (c["misfit"] <= 1) for c in rows), f"{what}: within the errors is misfit <= 1")


def zero_errors(directory):
    """Errors of 0 on the angles (or on everything): copper F and tungsten I
    stay cubic in the summary, in --lattice and in every note."""
    with open(os.path.join(EXAMPLES, "template.deck"), encoding="latin-1") as f:
        lines = f.read().splitlines()
    def field(line, column, text):
        lines[line - 1] = lines[line - 1][:column - 1] + text + lines[line - 1][column - 1 + len(text):]
    for line in (2, 3, 5, 6):
        field(line, 70, "1")
    cases = [("copper", "  3.614900", "4", "cF", ("  0.000500", "  0.000000")),
             ("copper, errors 0", "  3.614900", "4", "cF", ("  0.000000", "  0.000000")),
             ("tungsten", "  3.165200", "3", "cI", ("  0.000500", "  0.000000"))]
    for what, a, centring, expected, (lengthError, angleError) in cases:
        for column in (11, 31, 51):
            field(8, column, a)
            field(9, column, " 90.000000")
            field(11, column, lengthError)
            field(12, column, angleError)
        field(16, 70, centring)
        deck = os.path.join(directory, "zero.deck")
        with open(deck, "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        r = run(["--json", "zero.json", "--lattice", deck, "zero.txt"], directory)
        check(r.returncode == 0, f"{what}: exit status {r.returncode}")
        with open(os.path.join(directory, "zero.json"), encoding="utf-8") as f:
            s = json.load(f)
        check(s["lattice"]["bravaisType"] == expected, f"{what}: {s['lattice']['bravaisType']}, not {expected}")
        checkCandidates(s["lattice"], what)
        check(f"\nBravais type {expected} (cubic, 24 rotations)" in r.stdout.decode(), f"{what}: --lattice")
        check(s["notes"] == [], f"{what}: notes {s['notes']}")


def failing(directory):
    # A matrix range of 0: the mean of no matrices is 0/0.
    with open(os.path.join(EXAMPLES, "template.deck"), encoding="latin-1") as f:
        lines = f.read().splitlines()
    lines[6] = lines[6][:69] + "0"
    deck = os.path.join(directory, "range0.deck")
    with open(deck, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")
    r = run(["--json", "failed.json", deck, "failed.txt"], directory)
    check(r.returncode == 1, f"range 0: exit status {r.returncode}")
    with open(os.path.join(directory, "failed.json"), encoding="utf-8") as f:
        s = json.load(f)
    end = s["end"]
    check(end["status"] == "failure" and end["exitStatus"] == 1, f"range 0: end {end}")
    check(end["failure"]["kind"] == "invalid operation" and end["failure"]["phase"] == "the matrix multiplicity test",
          f"range 0: failure {end['failure']}")
    check(end["failure"]["message"] in r.stderr.decode(), "range 0: the failure message is the diagnostic's")
    check(s["matrixTest"]["completed"] is False and s["niggli"] is None, "range 0: sections after the failure")

    # A rejected cell.
    lines[7] = lines[7][:10] + "  0.500000" + lines[7][20:]
    with open(deck, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")
    r = run(["--json", "rejected.json", deck, "rejected.txt"], directory)
    check(r.returncode == 0, f"rejected: exit status {r.returncode}")
    with open(os.path.join(directory, "rejected.json"), encoding="utf-8") as f:
        s = json.load(f)
    check(s["end"]["status"] == "rejected" and s["cell"] is None and s["lattice"] is None, f"rejected: {s['end']}")


def unwritable(directory):
    deck = os.path.join(EXAMPLES, "silicon.deck")
    target = os.path.join(directory, "no-such-directory", "summary.json")
    r = run(["--json", target, deck, "kept.txt"], directory)
    check(r.returncode == 1, f"unwritable: exit status {r.returncode}")
    check(f"run-time error 1003: WRITE({target})" in r.stderr.decode(), f"unwritable: {r.stderr.decode()!r}")
    with open(os.path.join(directory, "kept.txt"), "rb") as f, open(os.path.join(EXAMPLES, "silicon.report"),
                                                                     "rb") as g:
        check(f.read() == g.read(), "unwritable: the report is not kept whole")
    # The summary cannot replace the report or the deck.
    r = run(["--json", "kept.txt", deck, "kept.txt"], directory)
    check(r.returncode == 1 and "WRITE(kept.txt)" in r.stderr.decode(), "the report named as the summary")
    with open(os.path.join(directory, "kept.txt"), "rb") as f, open(os.path.join(EXAMPLES, "silicon.report"),
                                                                     "rb") as g:
        check(f.read() == g.read(), "the report named as the summary is not kept")
    check(sorted(os.listdir(directory)) == ["kept.txt"], f"files left: {sorted(os.listdir(directory))}")


for name in sorted(GALLERY):
    with tempfile.TemporaryDirectory() as d:
        gallery(name, d)
with tempfile.TemporaryDirectory() as d:
    failing(d)
with tempfile.TemporaryDirectory() as d:
    zero_errors(d)
with tempfile.TemporaryDirectory() as d:
    unwritable(d)

for f in failures:
    print("FAIL:", f)
print(f"{runs} runs checked, {len(failures)} failures")
sys.exit(1 if failures else 0)
