#include <gtest/gtest.h>
#include "cellan/format.hpp"
TEST(Smoke, Builds) { EXPECT_EQ(cellan::editReal(0.5f, 10, 6), "   .500000"); }
