#!/usr/bin/env bash
# A large sweep of the software extended format against the x87: the
# bit-for-bit tests of tests/soft_extended_test.cpp with N operands per
# operation (default 30 million; some 20 seconds per operation on
# 2026-12-22, bench/README.md).
#
#   tests/soft_extended_sweep.sh BUILD_DIR [N]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [OPERANDS_PER_OPERATION]}
CELLAN_SWEEP_OPERATIONS=${2:-30000000} exec "$build/tests/cellan_tests" --gtest_filter='*AgainstTheX87*'
