"""Seeded input decks for the differential runs of two builds of cellan.

Every deck is a fixed-column deck of the program: lattices of every Bravais
type (cubic P, I, F; tetragonal P, I; orthorhombic P, C, I, F; hexagonal;
rhombohedral; monoclinic P, C; triclinic), every combination of the five
switches, matrix ranges 0 to 3, cells on and next to the boundaries of the
plausibility test and of the deferred matrix test, cells whose metric fails
(impossible angles, zero lengths of a transformed axis, zero errors),
user matrices (singular ones included), and decks with bad fields or cut
short. The same seed gives the same decks on every machine.
"""

import random

# (name, centring code, cell constructor)
BRAVAIS = [
    ("cubic P", 1), ("cubic I", 3), ("cubic F", 4),
    ("tetragonal P", 1), ("tetragonal I", 3),
    ("orthorhombic P", 1), ("orthorhombic C", 2), ("orthorhombic I", 3), ("orthorhombic F", 4),
    ("hexagonal P", 1), ("rhombohedral", 1),
    ("monoclinic P", 1), ("monoclinic C", 2),
    ("triclinic P", 1),
]

SWITCH_LABELS = [
    "SWITCH 1: 0 = REFLECTION LIST",
    "SWITCH 2: 0 = TRANSFORM BY THE MATRIX OF LINES 21-23",
    "SWITCH 3: 0 = MATRIX MULTIPLICITY TEST",
    "SWITCH 4: 0 = PRIMITIVE AND NIGGLI CELL",
    "SWITCH 5: 0 = BUERGER TEST",
    "MATRIX RANGE (LARGEST ENTRY)",
]


def lattice(rng, kind):
    """Cell parameters (a, b, c, alpha, beta, gamma) of a lattice of `kind`."""
    def length():
        return round(rng.uniform(2.0, 15.0), rng.choice([2, 3, 4, 6]))

    def angle(low=60.0, high=120.0):
        return round(rng.uniform(low, high), rng.choice([1, 2, 3, 6]))

    family = kind.split()[0]
    if family == "cubic":
        a = length()
        return a, a, a, 90.0, 90.0, 90.0
    if family == "tetragonal":
        a, c = length(), length()
        return a, a, c, 90.0, 90.0, 90.0
    if family == "orthorhombic":
        return length(), length(), length(), 90.0, 90.0, 90.0
    if family == "hexagonal":
        a, c = length(), length()
        return a, a, c, 90.0, 90.0, 120.0
    if family == "rhombohedral":
        a = length()
        al = angle(40.0, 110.0)
        return a, a, a, al, al, al
    if family == "monoclinic":
        return length(), length(), length(), 90.0, angle(92.0, 125.0), 90.0
    # triclinic: angles that close (each below the sum of the other two)
    while True:
        al, be, ga = angle(), angle(), angle()
        if al + be + ga < 360.0 and al < be + ga and be < al + ga and ga < al + be:
            return length(), length(), length(), al, be, ga


def boundary_cell(rng):
    """A cell on or next to a boundary the program tests."""
    a, b, c, al, be, ga = lattice(rng, "orthorhombic P")
    choice = rng.randrange(9)
    if choice == 0:
        a = rng.choice([1.0, 0.999999, 1.000001, 0.5])
    elif choice == 1:
        ga = rng.choice([170.0, 170.000015, 169.999985, 170.0001])
    elif choice == 2:
        al = rng.choice([10.0, 9.999999, 10.000001, 9.9])
    elif choice == 3:  # the deferred matrix test: an angle outside 30 to 140
        be = rng.choice([29.999999, 30.0, 30.000001, 139.999999, 140.0, 140.000015, 25.0, 150.0])
    elif choice == 4:  # near 90: the Buerger test's sides of 90 degrees
        al, be, ga = (round(90.0 + rng.uniform(-0.06, 0.06), 6) for _ in range(3))
    elif choice == 5:  # angles that do not close: the metric fails
        al, be, ga = 20.0, 20.0, rng.choice([60.0, 100.0, 165.0])
    elif choice == 6:  # nearly flat cell
        al, be, ga = 120.0, 120.0, rng.choice([119.99, 120.0, 119.0])
    elif choice == 7:  # very long or short axes
        a, b, c = rng.choice([(1.0, 1.0, 1.0), (1.0, 50.0, 999.0), (1.5, 1.5, 80.0)])
    else:  # zero-length errors or huge errors
        pass
    return a, b, c, al, be, ga


def f_field(rng, value, width=10, decimals=6, fuzz=True):
    """A value in an Fw.d field: usually as printed, sometimes without a
    point (scaled by the format), with an exponent, left-justified or blank."""
    style = rng.randrange(40) if fuzz else 0
    if style == 0 and fuzz:
        return " " * width  # blank: 0
    if style == 1 and fuzz:
        text = "%d" % round(value * 10 ** decimals)  # no point: scaled
    elif style == 2 and fuzz:
        text = "%.4E" % value
    elif style == 3 and fuzz:
        text = ("%.*f" % (decimals, value)).rstrip("0")
        return text.ljust(width)[:width]
    else:
        text = "%.*f" % (decimals, value)
    return text.rjust(width)[-width:] if len(text) > width else text.rjust(width)


def bad_field(rng, width):
    """A field the reader refuses."""
    text = rng.choice(["1.2.3", "abc", "5,43", "1E", "--1", "0x10", "1.5Q", "E5", "+", "."])
    return text.rjust(width)[:width]


def switch_line(label, digit):
    return label.ljust(69)[:69] + digit


def deck(rng, index):
    kind_name, centring = BRAVAIS[index % len(BRAVAIS)]
    mode = rng.randrange(20)
    if mode < 3:
        cell = boundary_cell(rng)
    else:
        cell = lattice(rng, kind_name)
    if rng.randrange(5) == 0:  # off the ideal cell a little
        cell = tuple(round(v + rng.uniform(-0.002, 0.002), 6) for v in cell)

    switches = [rng.choice("01") for _ in range(5)]
    if rng.randrange(10) == 0:
        switches[rng.randrange(5)] = rng.choice(" 23589")
    matrix_range = rng.choice("0112223") if rng.randrange(8) else rng.choice(" 3456789")
    # A range-2 enumeration is the long part of a run: keep it to about a
    # fifth of the decks whose matrix test runs.
    if matrix_range == "2" and rng.randrange(3):
        matrix_range = "1"

    lines = ["%s DECK %05d %s" % (kind_name.upper(), index, "".join(switches) + matrix_range)]
    for label, digit in zip(SWITCH_LABELS, switches + [matrix_range]):
        lines.append(switch_line(label, digit))
    a, b, c, al, be, ga = cell

    def three(label, values, bad=None):
        fields = [f_field(rng, v) for v in values]
        if bad is not None:
            fields[bad] = bad_field(rng, 10)
        return (label.ljust(10) + fields[0] + " " * 10 + fields[1] + " " * 10 + fields[2]).rstrip()

    bad_line = rng.randrange(60) if rng.randrange(12) == 0 else -1
    lines.append(three("A B C", (a, b, c), rng.randrange(3) if bad_line in range(0, 5) else None))
    lines.append(three("ANGLES", (al, be, ga), rng.randrange(3) if bad_line in range(5, 10) else None))
    lines.append("ERRORS ON THE CELL PARAMETERS:")
    # Zero errors make the comparison divide 0 by 0: a failing run, now and then.
    err_len = rng.choice([0.001, 0.002, 0.005, 0.01, 0.05, 0.3]) if rng.randrange(30) else 0.0
    err_ang = rng.choice([0.05, 0.1, 0.2, 0.5, 1.0, 3.0]) if rng.randrange(30) else 0.0
    lines.append(three("ERR ABC", (err_len,) * 3 if rng.randrange(3) else
                       tuple(rng.choice([0.001, 0.01, 0.1, -0.01, 0.003]) for _ in range(3))))
    lines.append(three("ERR ANG", (err_ang,) * 3 if rng.randrange(3) else
                       tuple(rng.choice([0.01, 0.1, 1.0, -0.1]) for _ in range(3))))
    h, k, l = (rng.choice([0, 1, 2, 3, 4, 5, 6, -1]) for _ in range(3))
    dmin = rng.choice([0.5, 0.8, 1.0, 1.2, 2.0, 0.0, -1.0, 0.1])
    limits = "HKL MAX".ljust(10) + ("%3d" % h) + " " * 10 + ("%3d" % k) + " " * 10 + ("%3d" % l) + " " * 10
    limits += bad_field(rng, 10) if bad_line in range(10, 14) else f_field(rng, dmin)
    lines.append(limits)
    wavelength = rng.choice([1.540598, 0.709300, 1.788965, 2.289700, 1.5406]) if rng.randrange(20) else \
        rng.choice([0.0, 3.5, -1.0])
    lines.append("WAVELENGTH".ljust(60) + (bad_field(rng, 8) if bad_line in range(14, 16)
                                           else f_field(rng, wavelength, 8, 6)))
    theta_error = rng.choice([0.01, 0.02, 0.005, 0.0, 0.1, 0.05])
    lines.append("ERROR ON THETA (DEGREES)".ljust(60) + (bad_field(rng, 6) if bad_line == 16
                                                         else f_field(rng, theta_error, 6, 4)))
    code = str(centring) if rng.randrange(12) else rng.choice("0 5679")
    lines.append(switch_line("CENTRING: 1 P, 2 C, 3 I, 4 F", code))
    lines.append("FREE LINE")
    lines.append("FREE LINE")
    lines.append("USER MATRIX")
    lines.append("FREE LINE")
    kind = rng.randrange(20)
    if kind < 4:
        rows = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    elif kind < 8:  # a centring or its inverse
        rows = rng.choice([[[0, .5, .5], [.5, 0, .5], [.5, .5, 0]], [[-.5, .5, .5], [.5, -.5, .5], [.5, .5, -.5]],
                           [[1, 1, 0], [-1, 1, 0], [0, 0, 1]], [[1, 0, 1], [0, 1, 0], [-1, 0, 1]]])
    elif kind == 8:  # singular
        rows = [[1, 0, 0], [1, 0, 0], [0, 0, 1]]
    elif kind == 9:  # a zero row: a zero-length axis
        rows = [[1, 0, 0], [0, 0, 0], [0, 0, 1]]
    else:
        rows = [[rng.choice([-2, -1, 0, 0, 1, 1, 2, 0.5, -0.5, 0.33]) for _ in range(3)] for _ in range(3)]
    for i, row in enumerate(rows):
        fields = [f_field(rng, float(v), 5, 2) for v in row]
        if bad_line == 17 + i:
            fields[rng.randrange(3)] = bad_field(rng, 5)
        lines.append(("ROW %d" % (i + 1)).ljust(15) + fields[0] + " " * 15 + fields[1] + " " * 15 + fields[2])
    # Cut short now and then: the reader's premature end.
    if rng.randrange(25) == 0:
        lines = lines[:rng.randrange(1, len(lines))]
    ending = "\r\n" if rng.randrange(10) == 0 else "\n"
    return ending.join(lines) + (ending if rng.randrange(8) else "")


def decks(seed, count):
    rng = random.Random(seed)
    return [deck(rng, i) for i in range(count)]
