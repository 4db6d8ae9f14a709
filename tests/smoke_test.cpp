/*
 * Runs the deck of a default-constructed builder once and checks its status, report and closing
 * console message.
 */
#include <gtest/gtest.h>

#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

using namespace cellan::testing;

TEST(Smoke, ExampleCubeRunsToTheStop) {
  const RunResult r = runDeck(deckText(DeckBuilder{}));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto records = reportRecords(r.report);
  // Fatal, so a short report never reaches the records[1] read below.
  ASSERT_GE(records.size(), 6u);
  EXPECT_EQ(records[1], " X-RAY WAVELENGTH: 1.540600");
  EXPECT_NE(r.console.find("Stop - Program terminated.\n"), std::string::npos);
}
