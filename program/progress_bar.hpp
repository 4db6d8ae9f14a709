// A progress bar on a terminal's standard error for a batch that takes more
// than a second: cells done, cells per second and the time left, redrawn
// in place. Debian packages no C++ progress-bar library; this is a few
// lines.
#pragma once

#include <chrono>
#include <cstddef>

#include "cellan/console.hpp"

namespace cellan {

class ProgressBar {
 public:
  ProgressBar(TextSink& err, std::size_t total);
  void advance(std::size_t done);
  // Clears the bar's line, if one was drawn.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  TextSink& err_;
  std::size_t total_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_{};
  bool shown_ = false;
};

}  // namespace cellan
