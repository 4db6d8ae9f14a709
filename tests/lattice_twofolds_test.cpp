// Le Page's two-folds, the lattice group within a tolerance, and the
// angles without the platform's libm they are measured with.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "cellan/lattice/bravais.hpp"
#include "cellan/lattice/degrees.hpp"
#include "cellan/lattice/twofolds.hpp"

using namespace cellan::lattice;

namespace {

// The angles against their exact values where there are some, and against
// each other over a grid: acos(cos x) = x to 1e-12 degree, and the
// identities cos(180 - x) = -cos x and cos^2 + cos^2(90 - x) = 1.
TEST(LatticeDegrees, CosinesAndAnglesOfTheLatticeLayer) {
  EXPECT_EQ(cosDeg(0), 1.0);
  EXPECT_EQ(cosDeg(90), 0.0);
  EXPECT_EQ(cosDeg(-90), 0.0);
  EXPECT_EQ(cosDeg(180), -1.0);
  EXPECT_EQ(cosDeg(270), 0.0);
  EXPECT_EQ(cosDeg(360), 1.0);
  EXPECT_EQ(acosDeg(0), 90.0);
  EXPECT_EQ(acosDeg(1), 0.0);
  EXPECT_EQ(acosDeg(-1), 180.0);
  EXPECT_EQ(acosDeg(1.5), 0.0);  // clamped
  EXPECT_NEAR(cosDeg(60), 0.5, 1e-16);
  EXPECT_NEAR(cosDeg(120), -0.5, 1e-16);
  EXPECT_NEAR(acosDeg(0.5), 60, 1e-13);
  EXPECT_NEAR(acosDeg(-1 / 3.0), 109.47122063449069, 1e-12);  // the tetrahedral angle
  for (int i = 1; i < 1800; ++i) {
    const double x = i * 0.1 + 0.0123;
    EXPECT_NEAR(acosDeg(cosDeg(x)), x, 1e-10 * (1 + 1 / std::sin(x * 0.017453292519943295))) << x;
    EXPECT_NEAR(cosDeg(180 - x), -cosDeg(x), 1e-15) << x;
    const double c = cosDeg(x), s = cosDeg(90 - x);
    EXPECT_NEAR(c * c + s * s, 1, 4e-16) << x;
  }
  for (double v : {1e-9, 0.001, 1.0, 8.0, 27.0, 1000.0, 123456.789}) EXPECT_NEAR(cubeRoot(v * v * v), v, 2e-16 * v) << v;
}

// The three-at-once forms give each lane the bits of its own call, whatever
// the branch each lane takes (every quadrant, the exact values, NaN and the
// clamped cosines beside ordinary ones).
TEST(LatticeDegrees, ThreeAtOnceAreThreeCalls) {
  const double angles[] = {0, 45, 60, 89.99, 90, 90.0001, 120, 135, 179.9, 180, 225, 270, 315, 359.99, -60, 1e16, NAN};
  const double cosines[] = {-1.5, -1, -0.75, -0.5, -0.25, -1e-9, 0, 1e-9, 0.25, 0.5, 0.5000001, 0.75, 1, 2, NAN};
  const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (double x : angles)
    for (double y : angles)
      for (double z : {x + 0.37, y - 12.5, 91.0, x}) {  // z = x: every lane exact at times (0, 90, 180)
        const auto c = cosDeg(x, y, z);
        EXPECT_TRUE(same(c[0], cosDeg(x)) && same(c[1], cosDeg(y)) && same(c[2], cosDeg(z))) << x << " " << y << " " << z;
      }
  for (double x : cosines)
    for (double y : cosines)
      for (double z : {x * 0.9, -y, 0.3, x}) {  // z = x: every lane given at times (0, 1, 0)
        const auto a = acosDeg(x, y, z);
        EXPECT_TRUE(same(a[0], acosDeg(x)) && same(a[1], acosDeg(y)) && same(a[2], acosDeg(z))) << x << " " << y << " " << z;
      }
}

struct GroupCase {
  const char* what;
  TolerantCell cell;  // a reduced cell
  int twoFolds, groupOrder;
};

// On a Niggli cell every two-fold of the lattice is among Le Page's
// candidates, with obliquity 0 for an exact lattice: 9 for a cube, 7 for a
// hexagonal lattice, 5 tetragonal, 3 rhombohedral and orthorhombic, 1
// monoclinic, none triclinic; and the group they generate is the
// holohedry's rotations.
TEST(LatticeTwoFolds, TheTwoFoldsOfEachLatticeSystemGenerateItsRotations) {
  const GroupCase cases[] = {
      {"cubic P", {4, 4, 4, 90, 90, 90}, 9, 24},
      {"cubic F, primitive 60 degree cell", {2.5, 2.5, 2.5, 60, 60, 60}, 9, 24},
      {"hexagonal", {3.2, 3.2, 5.2, 90, 90, 120}, 7, 12},
      {"tetragonal", {4.6, 4.6, 2.96, 90, 90, 90}, 5, 8},
      {"rhombohedral", {5.13, 5.13, 5.13, 55.28, 55.28, 55.28}, 3, 6},
      {"orthorhombic", {4.75, 5.98, 10.19, 90, 90, 90}, 3, 4},
      {"monoclinic", {5, 6, 7, 90, 100, 90}, 1, 2},
      {"triclinic", {5.1, 6.2, 7.3, 81, 97, 103}, 0, 1},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TolerantNiggliReduction n = tolerantNiggli(c.cell);
    const std::vector<TwoFold> within = twoFoldsWithin(n.form, 1e-6);
    EXPECT_EQ(static_cast<int>(within.size()), c.twoFolds);
    for (const TwoFold& t : within) EXPECT_EQ(t.obliquity, 0);
    EXPECT_EQ(static_cast<int>(latticeGroupWithin(n.form, kLatticeMaxDelta).size()), c.groupOrder);
  }
}

// A two-fold's obliquity is the angle between its axis and the normal of
// the lattice plane perpendicular to it: a monoclinic cell with beta =
// 90.5 is 0.5 degree from orthorhombic, and the two-folds along a and c
// have that obliquity, within 3 degrees but not within 0.4.
TEST(LatticeTwoFolds, TheObliquityOfAPseudoSymmetricAxis) {
  const TolerantNiggliReduction n = tolerantNiggli(TolerantCell{5, 6, 7, 90, 90.5, 90});
  const std::vector<TwoFold> all = twoFoldsWithin(n.form, kLatticeMaxDelta);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].obliquity, 0);
  EXPECT_NEAR(all[1].obliquity, 0.5, 1e-9);
  EXPECT_NEAR(all[2].obliquity, 0.5, 1e-9);
  EXPECT_EQ(twoFoldsWithin(n.form, 0.4).size(), 1u);
  EXPECT_EQ(latticeGroupWithin(n.form, 0.4).size(), 2u);
  EXPECT_EQ(latticeGroupWithin(n.form, kLatticeMaxDelta).size(), 4u);
}

// A tolerance of 180 degrees passes every candidate: each of the 1065 half
// turns of axes u and h with entries -2..2 and u.h of 1 or 2, on every
// cell, whatever the order in which the search meets them.
TEST(LatticeTwoFolds, WithinHalfATurnEveryCandidateIsATwoFold) {
  for (const TolerantCell& cell : {TolerantCell{4, 4, 4, 90, 90, 90}, TolerantCell{5.1, 6.2, 7.3, 81, 97, 103},
                                   TolerantCell{2.4, 2.4, 14.8, 90, 90, 120}}) {
    const std::vector<TwoFold> all = twoFoldsWithin(tolerantNiggli(cell).form, 180);
    EXPECT_EQ(all.size(), 1065u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const TwoFold& x, const TwoFold& y) {
      return x.obliquity != y.obliquity ? x.obliquity < y.obliquity : x.rotation.m < y.rotation.m;
    }));
  }
}

}  // namespace
