/*
 * Draws a batch's progress on one terminal line: advance works out the rate and time left from the
 * start time and overwrites the line, and finish blanks it if shown_ says one was drawn.
 */
#include "program/progress_bar.hpp"

#include <cstdio>
#include <string>

namespace cellan {

ProgressBar::ProgressBar(TextSink& err, std::size_t total) : err_(err), total_(total) {}

void ProgressBar::advance(std::size_t done) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Nothing for a run shorter than a second, and a redraw five times a
  // second at most.
  if (seconds < 1 || (shown_ && now - drawn_ < std::chrono::milliseconds(200))) return;
  const double rate = done / seconds;
  const double left = rate > 0 ? (total_ - done) / rate : 0;
  constexpr int kWidth = 30;
  // An empty batch counts as full, which avoids a division by zero; otherwise 50 of 200 cells give
  // 30 * 50 / 200 = 7 marks.
  const int filled = total_ == 0 ? kWidth : static_cast<int>(kWidth * done / total_);
  char line[160];
  std::snprintf(line, sizeof line, "\r[%s%s] %zu/%zu cells, %.0f cells/s, %.0f s left ",
                std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(), done, total_, rate, left);
  err_.write(line);
  err_.flush();
  drawn_ = now;
  shown_ = true;
}

void ProgressBar::finish() {
  if (!shown_) return;
  err_.write("\r" + std::string(100, ' ') + "\r");
  err_.flush();
}

}  // namespace cellan
