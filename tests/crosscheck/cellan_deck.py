"""Writing cellan input decks and reading the numbers back from its reports.

The deck is the fixed-column file the program reads: switches in column 70,
reals right-justified in their ten-column fields, and so on. The report
parser picks out the sections the cross-checks compare.
"""

import os
import re
import shlex
import subprocess


def _put_right(line, last_column, text):
    """Places text so that it ends at last_column (1-based)."""
    if len(line) < last_column:
        line = line.ljust(last_column)
    start = last_column - len(text)
    if start < 0:
        raise ValueError("%r does not fit before column %d" % (text, last_column))
    return line[:start] + text + line[last_column:]


def real_field(value, width=10, decimals=6):
    text = "%.*f" % (decimals, value)
    if len(text) > width:
        raise ValueError("%r is wider than %d columns" % (text, width))
    return text


def deck_text(cell, switches="111111", errors=(0.001, 0.001, 0.001, 0.01, 0.01, 0.01),
              limits=(0, 0, 0), d_min=1.0, wavelength=1.5406, theta_error=0.01,
              centring=1, matrix=((1, 0, 0), (0, 1, 0), (0, 0, 1)), title="CROSS-CHECK",
              line_end="\n"):
    """The 23 lines of a deck. `cell` is (a, b, c, alpha, beta, gamma) as
    numbers or as ready field texts; `switches` is the six characters of
    column 70 in lines 2 to 7 (five switches and the matrix range)."""
    def field(v, width=10, decimals=6):
        return v if isinstance(v, str) else real_field(v, width, decimals)

    lines = [title[:80]]
    labels = ["SWITCH 1 REFLECTIONS", "SWITCH 2 USER MATRIX", "SWITCH 3 MATRIX TEST",
              "SWITCH 4 NIGGLI", "SWITCH 5 BUERGER", "MATRIX RANGE"]
    for label, ch in zip(labels, switches):
        lines.append(_put_right(label, 70, ch))

    def three(label, values):
        line = label
        for v, end in zip(values, (20, 40, 60)):
            line = _put_right(line, end, field(v))
        return line

    lines.append(three("CELL", cell[:3]))
    lines.append(three("ANGLES", cell[3:]))
    lines.append("ERRORS")
    lines.append(three("ERR ABC", errors[:3]))
    lines.append(three("ERR ANG", errors[3:]))
    line = "LIMITS"
    for v, end in zip(limits, (13, 26, 39)):
        line = _put_right(line, end, str(v))
    lines.append(_put_right(line, 59, field(d_min)))
    lines.append(_put_right("WAVELENGTH", 68, field(wavelength, 8, 6)))
    lines.append(_put_right("THETA ERROR", 66, field(theta_error, 6, 4)))
    lines.append(_put_right("CENTRING", 70, str(centring)))
    lines += ["FREE", "FREE", "MATRIX", "FREE"]
    for row in matrix:
        line = "ROW"
        for v, end in zip(row, (20, 40, 60)):
            line = _put_right(line, end, field(v, 5, 2))
        lines.append(line)
    return line_end.join(lines) + line_end


class Report:
    """The numbers of one report, found by the headings that precede them."""

    _THREE = re.compile(r"^\s*(\S+)\s+(\S+)\s+(\S+)\s*$")

    def __init__(self, text):
        self.text = text
        self.records = text.split("\r\n")
        if self.records and self.records[-1] == "":
            self.records.pop()

    def _index(self, literal, start=0):
        for i in range(start, len(self.records)):
            if self.records[i].startswith(literal):
                return i
        raise KeyError(literal)

    def _three(self, i):
        m = self._THREE.match(self.records[i])
        if not m:
            raise ValueError("record %d is not three numbers: %r" % (i + 1, self.records[i]))
        return tuple(float(x) for x in m.groups())

    def volumes(self):
        return [float(r.split("=")[1].split("A**3")[0]) for r in self.records
                if r.startswith(" CELL VOLUME =")]

    def reciprocal(self):
        i = self._index(" CELL PARAMETERS IN RECIPROCAL SPACE")
        return self._three(i + 1) + self._three(i + 2)

    def reflections(self):
        """(h, k, l, d, theta) of every listed reflection, in report order."""
        i = self._index("                 H       K       L")
        out = []
        for r in self.records[i + 1:]:
            if r.startswith(" **") or "MATRIX" in r or "NIGGLI" in r:
                break
            parts = r.split()
            if len(parts) == 6 and "CORRESPOND" not in r:
                out.append((int(parts[1]), int(parts[2]), int(parts[3]), float(parts[4]), float(parts[5])))
        return out

    def niggli_cell(self):
        i = self._index(" UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL")
        return self._three(i + 1) + self._three(i + 2)

    def niggli_form(self):
        """A, B, C and the halved xi, eta, zeta as printed."""
        i = self._index("   >>>  DETERMINATION OF THE NIGGLI CELL")
        j = self._index(" UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL", i)
        rows = [k for k in range(i, j) if self._THREE.match(self.records[k])]
        return self._three(rows[0]) + self._three(rows[1])

    def closed_loop(self):
        return any(r.startswith(" WARNING : THE CALCULATIONS ARE RUNNING IN CLOSED LOOP") for r in self.records)

    def cell_preserving_count(self):
        for r in self.records:
            m = re.match(r"^\s*(\d+) MATRICES LEAVE THE CELL UNCHANGED", r)
            if m:
                return int(m.group(1))
        raise KeyError("MATRICES LEAVE THE CELL UNCHANGED")


def run_cellan(binary, deck_path, report_path):
    """Runs the binary with blank console answers and the two names as
    command-line substitutes; returns (exit status, stderr)."""
    # A cross-built binary starts through its emulator (the test sets
    # CELLAN_EMULATOR; empty natively).
    emulator = shlex.split(os.environ.get("CELLAN_EMULATOR", ""))
    p = subprocess.run(emulator + [binary, deck_path, report_path], input=b"\n\n",
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stderr.decode("latin-1")


def read_report(path):
    with open(path, "rb") as f:
        return Report(f.read().decode("latin-1"))
