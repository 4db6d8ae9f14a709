// Cosines and angles in degrees, and a cube root, for the lattice module:
// built from IEEE double +, -, x, / and square root alone, each correctly
// rounded on every processor, so that the lattice answers (the Bravais type,
// its setting, the notes and the JSON summary) are the same bits on every
// platform. The platform's cos and acos are not: two C libraries round them
// differently in the last place, and on a cell at a boundary of the lattice
// rules one ulp decides the setting.
#pragma once

#include <array>

namespace cellan::lattice {

// cos(x degrees), within 2 ulps; exactly 0 at odd multiples of 90 and
// exactly +-1 at multiples of 180.
double cosDeg(double degrees);

// The angle in degrees, 0 to 180, whose cosine is x; x is clamped to
// [-1, 1], because a form rebuilt from a matrix product may overshoot by a
// rounding. Within a few ulps; exactly 90 for x = 0.
double acosDeg(double x);

// Three of each at once, the same values as three calls: the three run
// side by side, so that the processor overlaps them (a cell's three
// angles).
std::array<double, 3> cosDeg(double x, double y, double z);
std::array<double, 3> acosDeg(double x, double y, double z);

// The real cube root of x >= 0, within an ulp (Newton's method from a start
// set by the binary exponent).
double cubeRoot(double x);

}  // namespace cellan::lattice
