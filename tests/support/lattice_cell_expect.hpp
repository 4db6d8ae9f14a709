// A double-precision cell of the lattice code checked parameter by parameter,
// lengths and angles each within their own tolerance.
#pragma once

#include <gtest/gtest.h>

#include "cellan/lattice/cell.hpp"

namespace cellan::testing {

inline void expectCell(const lattice::TolerantCell& got, const lattice::TolerantCell& want, double length, double angle) {
  EXPECT_NEAR(got.a, want.a, length);
  EXPECT_NEAR(got.b, want.b, length);
  EXPECT_NEAR(got.c, want.c, length);
  EXPECT_NEAR(got.alpha, want.alpha, angle);
  EXPECT_NEAR(got.beta, want.beta, angle);
  EXPECT_NEAR(got.gamma, want.gamma, angle);
}

}  // namespace cellan::testing
