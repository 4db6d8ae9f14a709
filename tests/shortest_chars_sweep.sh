#!/usr/bin/env bash
# Every one of the 2^32 floats through the project's shortest formatter and
# the standard library's std::to_chars (tests/shortest_chars_test.cpp), on
# up to six threads.
#
#   tests/shortest_chars_sweep.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
CELLAN_SWEEP_FLOATS=all exec "$build/tests/cellan_tests" --gtest_filter='ShortestChars.Floats*'
