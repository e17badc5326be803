// A line on the error stream that shows how far a long calculation has got,
// redrawn in place and erased at the end. Only on a terminal: scripts and
// logs see nothing of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine_settings.h"

class progress_line {
 public:
  explicit progress_line(bool enabled);
  ~progress_line();
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // Shown once the calculation has run a second, then at most four times a
  // second.
  void show(int level, size_t subsets, uint64_t memory, uint64_t limit);
  // The same, naming the method: "calculating by memo: subsets of ...".
  void show_method(const char* method, int level, size_t subsets, uint64_t memory, uint64_t limit);
  // The pruned search: "calculating by pruned search: 3 of 65 values, widest
  // interval 0.120 %, 1,024 subsets expanded, ..." (`widest` in parts of the
  // largest bound).
  void show_search(size_t done, size_t total, size_t nodes, double widest, uint64_t memory,
                   uint64_t limit);
  // The same for a calculation counted in units of its own: "sample 412 of
  // 10,000", without the memory when `limit` is 0.
  void show_count(const char* unit, uint64_t done, uint64_t total, uint64_t memory, uint64_t limit);

 private:
  // Whether a line is due now; its time so far in `seconds`.
  bool due(double& seconds);
  void draw(const char* text, int length);

  using clock = std::chrono::steady_clock;
  bool enabled_;
  clock::time_point start_;
  clock::time_point last_;
  int width_ = 0;  // of the line drawn, 0 when none is
};

// The engine's progress drawn as a progress_line: one line for each
// calculation, from its begin to its end.
progress_callback progress_line_callback();

// Off a terminal, the one line that says a run takes the pruned search, why,
// and how it is bounded and stopped: at once where the memo gave way, after
// about a million subsets expanded where the search was chosen at once.
std::string search_notice(const engine_progress& at);
progress_callback search_notice_callback();
