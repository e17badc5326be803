/*
 * Keeps one status line on the error stream, silent for the first second and redrawn at most four
 * times a second, and wipes it at the end if it was ever drawn.
 */
#include "progress.h"

#include <cstdio>

progress_line::progress_line(bool enabled) : enabled_(enabled), start_(clock::now()) {}

progress_line::~progress_line() {
  if (width_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", width_, "");
  std::fflush(stderr);
}

void progress_line::show(int level, size_t subsets, uint64_t memory, uint64_t limit) {
  if (!enabled_) return;
  const clock::time_point now = clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  if (width_ != 0 && now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char text[160];
  const int length = std::snprintf(
      text, sizeof text,
      "calculating: subsets of %d elements, %zu subsets, %.0f of %.0f MiB, %.0f s", level, subsets,
      static_cast<double>(memory) / 1048576.0, static_cast<double>(limit) / 1048576.0, seconds);
  if (length <= 0) return;
  // Padding to the widest line so far covers leftovers when a shorter text follows a longer one.
  std::fprintf(stderr, "\r%-*s", width_ > length ? width_ : length, text);
  std::fflush(stderr);
  if (length > width_) width_ = length;
}
