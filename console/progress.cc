/*
 * Shows the state of a long calculation on the error stream, either as one line redrawn in place
 * or as a single notice about the pruned search. The show functions ask due whether it is time,
 * format the text and give it to draw, which remembers the greatest width so that the destructor
 * can blank the line. Two callbacks connect this to the engine's events. A progress_line has no
 * lock of its own, so threads that share one must take turns, as for_each_replicate does.
 */
#include "progress.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine_settings.h"
#include "size_text.h"

// The first second is counted from construction, so the object should be made when the calculation
// begins.
progress_line::progress_line(bool enabled) : enabled_(enabled), start_(clock::now()) {}

progress_line::~progress_line() {
  if (width_ == 0) return;
  // Prints width_ blanks over the line and returns to its start, so that whatever is printed next
  // begins on an empty line.
  std::fprintf(stderr, "\r%*s\r", width_, "");
  std::fflush(stderr);
}

// A true answer also records the time as that of the latest line, so ask once per line and draw
// after it. When the answer is false, seconds is left as it was.
bool progress_line::due(double& seconds) {
  if (!enabled_) return false;
  const clock::time_point now = clock::now();
  if (now - start_ < std::chrono::seconds(1)) return false;
  // A width of 0 means nothing has been drawn yet, so last_ is not consulted for the first line.
  if (width_ != 0 && now - last_ < std::chrono::milliseconds(250)) return false;
  last_ = now;
  seconds = std::chrono::duration<double>(now - start_).count();
  return true;
}

void progress_line::draw(const char* text, int length) {
  if (length <= 0) return;
  // Pads to the widest line so far: after a line of 80 characters, one of 72 gets 8 blanks, which
  // cover the old tail. If the buffer cut the text, length is still the uncut length and the
  // padding makes up the difference.
  std::fprintf(stderr, "\r%-*s", width_ > length ? width_ : length, text);
  std::fflush(stderr);
  if (length > width_) width_ = length;
}

void progress_line::show(int level, size_t subsets, uint64_t memory, uint64_t limit) {
  show_method(nullptr, level, subsets, memory, limit);
}

void progress_line::show_method(const char* method, int level, size_t subsets, uint64_t memory,
                                uint64_t limit) {
  double seconds = 0.0;
  if (!due(seconds)) return;
  const std::string by = method == nullptr ? "" : std::string(" by ") + method;
  char text[200];
  const int length =
      std::snprintf(text, sizeof text,
                    "calculating%s: subsets of %d elements, %zu subsets, %.0f of %.0f MiB, %.0f s",
                    by.c_str(), level, subsets, static_cast<double>(memory) / 1048576.0,
                    static_cast<double>(limit) / 1048576.0, seconds);
  draw(text, length);
}

namespace {

// A count with its thousands set apart: 10,000.
std::string grouped(uint64_t count) {
  std::string digits = std::to_string(count);
  // Works from the right, so the places still to come do not shift: 1234567 becomes 1234,567 with
  // at = 7, then 1,234,567 with at = 4, and stops at 1. A number of three digits gets no comma.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

void progress_line::show_count(const char* unit, uint64_t done, uint64_t total, uint64_t memory,
                               uint64_t limit) {
  double seconds = 0.0;
  if (!due(seconds)) return;
  char text[160];
  if (limit == 0) {
    const int length = std::snprintf(text, sizeof text, "calculating: %s %s of %s, %.0f s", unit,
                                     grouped(done).c_str(), grouped(total).c_str(), seconds);
    draw(text, length);
    return;
  }
  const int length = std::snprintf(
      text, sizeof text, "calculating: %s %s of %s, %.0f of %.0f MiB, %.0f s", unit,
      grouped(done).c_str(), grouped(total).c_str(), static_cast<double>(memory) / 1048576.0,
      static_cast<double>(limit) / 1048576.0, seconds);
  draw(text, length);
}

void progress_line::show_search(size_t done, size_t total, size_t nodes, double widest,
                                uint64_t memory, uint64_t limit) {
  double seconds = 0.0;
  if (!due(seconds)) return;
  char text[240];
  char left[64] = "";
  // Once all values are done there is no interval left to report, and left stays empty. widest is
  // a fraction, so 0.0012 reads 0.120 %.
  if (done < total) std::snprintf(left, sizeof left, ", widest interval %.3f %%", 100.0 * widest);
  const int length = std::snprintf(
      text, sizeof text,
      "calculating by pruned search: %zu of %zu values%s, %s subsets expanded, %.0f of %.0f MiB, "
      "%.0f s",
      done, total, left, grouped(nodes).c_str(), static_cast<double>(memory) / 1048576.0,
      static_cast<double>(limit) / 1048576.0, seconds);
  draw(text, length);
}

progress_callback progress_line_callback() {
  // Copies of the callback draw the same line.
  auto line = std::make_shared<std::optional<progress_line>>();
  return [line](const engine_progress& at) {
    switch (at.stage) {
      case engine_progress::begin:
        // Replaces a line left from an earlier calculation, which erases it, and starts the
        // second's wait afresh. The line is enabled unconditionally, so whoever installs the
        // callback decides whether there is a terminal.
        line->emplace(true);
        break;
      case engine_progress::level:
        // A level that arrives outside begin and end has no line to draw on and is ignored.
        if (!*line) break;
        // Without a method the plain form is used; a total of values marks the pruned search; any
        // other method is shown by name with its subset size.
        if (at.method == nullptr) {
          (*line)->show(at.size, at.subsets, at.memory, at.limit);
        } else if (at.values_total != 0) {
          (*line)->show_search(at.values_done, at.values_total, at.subsets, at.widest, at.memory,
                               at.limit);
        } else {
          (*line)->show_method(at.method, at.size, at.subsets, at.memory, at.limit);
        }
        break;
      case engine_progress::end:
        // Destroying the line is what erases it from the terminal.
        line->reset();
        break;
      case engine_progress::chosen:
        // The line itself names the method.
        break;
    }
  };
}

// The limit is quoted only where the memo was too large; the other reasons do not depend on it.
std::string search_notice(const engine_progress& at) {
  std::string why;
  switch (at.reason) {
    case search_reason::close_bounds:
      why = "the bounds of the whole set lie close together";
      break;
    case search_reason::memo_too_large:
      why = "the memo would pass the memory limit of " + format_size(at.limit);
      break;
    case search_reason::wide_set:
      why = "the memo takes sets of up to 64 elements";
      break;
  }
  return "Calculating by pruned search: " + why +
         ". It may take long: --time-limit=DURATION bounds it, and Ctrl-C or SIGTERM stops it; "
         "either way every value found is given exactly and the others between two bounds.";
}

progress_callback search_notice_callback() {
  // A search chosen at once says so once it has expanded about a million
  // subsets (a second or so): most end sooner, and their runs print what
  // they always printed, whatever the machine's speed. One that takes over
  // from the memo says so at once: the memo's time is spent already.
  constexpr size_t notice_after_subsets = size_t{1} << 20;
  // The notice waiting to be printed, shared by copies of the callback; an empty one means that
  // nothing waits.
  auto deferred = std::make_shared<std::string>();
  return [deferred](const engine_progress& at) {
    if (at.stage == engine_progress::chosen) {
      if (at.reason != search_reason::memo_too_large) {
        *deferred = search_notice(at);
        return;
      }
      // Drops a notice still waiting, so that the search is not announced a second time when its
      // levels arrive.
      deferred->clear();
      std::fprintf(stderr, "%s\n", search_notice(at).c_str());
      std::fflush(stderr);
      return;
    }
    // The threshold is 2^20 = 1048576 subsets; a search that ends below it prints nothing.
    if (deferred->empty() || at.stage != engine_progress::level ||
        at.subsets < notice_after_subsets) {
      return;
    }
    std::fprintf(stderr, "%s\n", deferred->c_str());
    std::fflush(stderr);
    // Cleared after printing, so later levels of the same search stay silent.
    deferred->clear();
  };
}
