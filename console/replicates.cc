/*
 * Reads a file of resampled matrices, computes them side by side and prints the summary over them.
 * read_replicates brings each matrix into the element order of the matrix file, so that an index
 * means the same element in all of them. for_each_replicate then shares the work and the memory
 * limit among threads and returns the replicates that were finished, which is what a summary may
 * be made over. The remaining functions print that summary or say why it is partial or absent.
 */
#include "replicates.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "console_frame.h"
#include "distance_file.h"
#include "element_lines.h"
#include "engine_options.h"
#include "matrix_formats.h"
#include "name_text.h"
#include "progress.h"
#include "text_input.h"

void add_replicate_time_limit_option(program_info& info, const char* help) {
  info.options.push_back({"replicate-time-limit", option_value::required, "DURATION", help});
}

void add_replicate_options(program_info& info) {
  info.options.insert(info.options.end(),
                      {
                          {"replicates", option_value::required, "FILE",
                           "also compute every matrix of FILE (resampled ones, two or more)\n"
                           "                         and report the intervals over them"},
                          {"long-names", option_value::none, "",
                           "take element names of up to 255 bytes (10 without it)"},
                      });
  add_format_options(info);
}

// The start-up applies this limit to the matrix file and to the replicates file alike, so a name
// accepted in one is not too long for the other.
int32_t name_limit(const parsed_options& options) {
  return options.has("long-names") ? max_long_name_length : max_name_length;
}

// order[r] is the replicate's row that holds element r of the matrix file. With the file in the
// order A, B, C and the replicate in C, A, B, order is 1, 2, 0, and the distance of A and B is
// taken from the replicate's rows 1 and 2.
distance_matrix reordered(const distance_matrix& replicate, const std::vector<int32_t>& order) {
  distance_matrix out;
  out.dimension = replicate.dimension;
  const auto n = static_cast<size_t>(out.dimension);
  // The diagonal keeps these zeros, since the loops below visit only pairs with r < c.
  out.values.assign(n * n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    for (size_t c = r + 1; c < n; ++c) {
      const int32_t a = order[r];
      const int32_t b = order[c];
      // Reads with the smaller index first, because reordering can turn a pair round: for A and C
      // in the example above, a = 1 and b = 0, so the value comes from at(0, 1).
      const double value = a < b ? replicate.at(a, b) : replicate.at(b, a);
      out.values[r * n + c] = value;
      out.values[c * n + r] = value;
    }
  }
  return out;
}

// Returns 0 with replicates filled, or 1 after a message. On a failure partway, replicates may
// already hold the matrices before the bad one, so callers should not use it then.
int32_t read_replicates(const std::string& file_name, const element_names& names, int32_t limit,
                        const matrix_refusal& refuse, std::vector<distance_matrix>& replicates,
                        matrix_format format) {
  std::vector<named_matrix> read;
  distance_file_rules rules;
  rules.kind = "replicates";
  rules.format = format;
  rules.several = true;
  rules.name_limit = limit;
  rules.dimension = names.size();
  // Receives the format the file was read in; it is a copy because the caller's choice is passed
  // by value and nothing here needs the answer.
  matrix_format read_as = format;
  const int32_t status = read_distance_file(file_name, rules, read, read_as);
  flush_console();
  if (status != 0) return 1;
  if (read.size() < 2) {
    std::printf("Error: the replicates file %s holds %zu matri%s; at least 2 are needed!\n",
                file_name.c_str(), read.size(), read.size() == 1 ? "x" : "ces");
    flush_console();
    return 1;
  }
  // The rows of each name in the matrix file, in file order.
  const std::map<std::string, std::vector<int32_t>> rows_of = rows_by_name(names);
  replicates.clear();
  for (size_t k = 0; k < read.size(); ++k) {
    const named_matrix& m = read[k];
    const std::string prefix = "replicate " + std::to_string(k + 1) + ": ";
    // Counts how often this replicate has used each name; operator[] starts a new name at 0.
    std::map<std::string, size_t> taken;
    // The matrix needs as many rows as there are names: then, with no name unknown or used too
    // often, every slot is filled exactly once.
    std::vector<int32_t> order(static_cast<size_t>(names.size()));
    for (int32_t row = 0; row < m.names.size(); ++row) {
      const std::string& name = m.names.slots[static_cast<size_t>(row)];
      const auto found = rows_of.find(name);
      size_t& used = taken[name];
      // Must come before the count is compared, which reads through found.
      if (found == rows_of.end()) {
        std::printf("%sError: the name %s in line %d is not one of the matrix file's names!\n",
                    prefix.c_str(), written_name(shown_word(name)).c_str(), row + 1);
        flush_console();
        return 1;
      }
      if (used == found->second.size()) {
        std::printf(
            "%sError: the name %s in line %d stands more often than in the matrix file, which "
            "holds it %s!\n",
            prefix.c_str(), written_name(shown_word(name)).c_str(), row + 1,
            used == 1 ? "once" : (std::to_string(used) + " times").c_str());
        flush_console();
        return 1;
      }
      // Equal names are paired in file order. If the matrix file holds A, B, A, the rows of A are
      // 0 and 2; a replicate with A, A, B puts its row 0 in slot 0, row 1 in slot 2 and row 2 in
      // slot 1, so order is 0, 2, 1.
      order[static_cast<size_t>(found->second[used++])] = row;
    }
    if (refuse && refuse(m.matrix, prefix)) {
      flush_console();
      return 1;
    }
    replicates.push_back(reordered(m.matrix, order));
  }
  return 0;
}

// Works in two rounds: first all replicates in parallel, each within a share of the memory, then
// those that did not fit, one at a time with the whole limit. The result lists the finished ones
// in ascending order; replicates cut by the run's stop are missing from it.
std::vector<size_t> for_each_replicate(
    size_t count, const engine_settings& settings,
    const std::function<bool(size_t, const engine_settings&)>& compute) {
  // Every replicate's run can stop: the run's stop is in force throughout.
  const interruption_guard stop_in_force;
  engine_settings run = settings;
  run.interrupted = interruption_guard::interrupted();
  // No more workers than replicates, and at least one, so that the division below is defined for a
  // count of 0. With 100 replicates, 8 threads and a limit of 4 GiB, 8 workers get 512 MiB each.
  const size_t workers = std::max<size_t>(1, std::min<size_t>(count, settings.threads));
  // Filled field by field and not copied from the run's settings, so a setting that is to reach
  // the parallel round has to be added here too.
  engine_settings share;
  share.memory_limit = settings.memory_limit / workers;
  share.threads = 1;
  share.time_limit = settings.time_limit;
  share.deadline = run.deadline;
  share.interrupted = run.interrupted;
  // A replicate that does not fit its share runs again alone with the whole
  // limit, where the memo may give way.
  share.memo_gives_way = false;
  std::atomic<size_t> next{0};
  std::mutex guard;  // of what follows
  std::vector<char> done(count, 0);
  size_t done_count = 0;
  std::vector<size_t> again;
  std::exception_ptr failure;
  // The engine's progress callback serves only as a sign that progress is wanted; what is drawn is
  // the count of finished replicates.
  progress_line line(static_cast<bool>(settings.progress) && error_stream_is_terminal());
  // One replicate, with what the run's stop leaves of it; under `guard`
  // once it has returned.
  const auto one = [&](size_t r, const engine_settings& given) {
    bool cut = false;
    try {
      // A true from compute discards the replicate only if the run itself has been asked to stop;
      // otherwise the replicate counts as done. Running out of memory is not caught here and
      // reaches the caller.
      cut = compute(r, given) && stop_requested(run);
    } catch (const calculation_stopped&) {
      cut = true;
    }
    const std::lock_guard<std::mutex> lock(guard);
    if (cut) return;
    done[r] = 1;
    ++done_count;
    // Drawn while guard is held, since the line keeps its width and times without a lock.
    line.show_count("replicate", done_count, count, 0, 0);
  };
  const auto work = [&] {
    // The atomic increment hands each index to one worker. Workers that find no more push next
    // past count, which does no harm because they only compare it.
    for (size_t r = next++; r < count; r = next++) {
      // A test's stop comes as replicate r is about to begin.
      hold_for_test("replicate " + std::to_string(r + 1));
      if (stop_requested(run)) break;
      try {
        one(r, share);
      } catch (const memory_limit_exceeded&) {
        // Replicates of one set are much alike: the ones not yet begun would
        // not fit their shares either, and run alone after this one.
        const std::lock_guard<std::mutex> lock(guard);
        again.push_back(r);
        // Taking the rest in one exchange stops the other workers from beginning them. With 10
        // replicates, number 3 failing and next at 6, again gets 3 and 6 to 9, while 4 and 5 go on
        // in their workers. A second failure finds next at count or beyond and adds only itself.
        for (size_t rest = next.exchange(count); rest < count; ++rest) again.push_back(rest);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(guard);
        // An exception must not leave a thread's function, which would end the program. The first
        // one is kept and thrown again after the join; setting next to count keeps new replicates
        // from starting.
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is a worker too: 4 workers mean 3 new threads.
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  // After the joins no other worker is left, so again, done and failure can be read without the
  // lock.
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
  // Workers add to the list in whatever order they fail; sorting makes the second round run in
  // file order.
  std::sort(again.begin(), again.end());
  // Copied from the run, so each replicate now has the full memory limit and all threads. The
  // engine's own progress is switched off because line is still in use.
  engine_settings whole = run;
  whole.progress = nullptr;
  for (const size_t r : again) {
    hold_for_test("replicate " + std::to_string(r + 1));
    if (stop_requested(run)) break;
    one(r, whole);
  }
  std::vector<size_t> finished;
  for (size_t r = 0; r < count; ++r) {
    if (done[r] != 0) finished.push_back(r);
  }
  return finished;
}

namespace {

// A figure of the summary on the console: its value, or "between L and U"
// where some replicate left it between two ends.
// A figure that is no number (a percentage of a replicate whose V(S) is 0)
// reads NA, as in the report.
std::string console_figure(const char* format, double lower, double upper, bool bounded) {
  const auto figure = [format](double value) -> std::string {
    if (std::isnan(value)) return "NA";
    char text[400];  // the widest double in %lf
    std::snprintf(text, sizeof text, format, value);
    return text;
  };
  // With every replicate proven there is no interval to show, and lower alone is the figure.
  if (!bounded) return figure(lower);
  return "between " + figure(lower) + " and " + figure(upper);
}

// Mean and points "M, sd S, L to H", or in percent "M percent, L to H".
std::string summary_figures(const interval_summary& s, size_t replicates, bool percent) {
  // One unproven replicate is enough to turn the mean and the points into intervals. When all are
  // proven, a text reads like "12.500000, sd 0.300000, 11.900000 to 13.100000".
  const bool bounded = s.proven < replicates;
  const char* format = percent ? "%.2lf" : "%lf";
  std::string text = console_figure(format, s.lower.mean, s.upper.mean, bounded);
  if (percent) {
    text += " percent";
  } else {
    char sd[400];
    std::snprintf(sd, sizeof sd, ", sd %lf", s.lower.sd);
    text += sd;
  }
  return text + ", " + console_figure(format, s.lower.low, s.upper.low, bounded) + " to " +
         console_figure(format, s.lower.high, s.upper.high, bounded);
}

// After a line whose figures are partly intervals: how many replicates
// proved them.
std::string proven_note(const interval_summary& s, size_t replicates) {
  // Adds nothing when all are proven; with 98 of 100 the line ends in "; proven in 98 of 100
  // replicates".
  if (s.proven == replicates) return "";
  return "; proven in " + std::to_string(s.proven) + " of " + std::to_string(replicates) +
         " replicates";
}

}  // namespace

void print_replicates_heading(size_t count) {
  std::printf("Over %zu replicates: mean, standard deviation and the 2.5-97.5 %% points\n", count);
}

// The summary's lists are indexed by position in the table, while row_line gets the element index
// stored there; the summary must therefore have been made in this table's order.
void print_contribution_summary(const contribution_summary& summary,
                                const contribution_table& table, const char* set_line,
                                const std::function<std::string(int32_t index)>& row_line) {
  const size_t count = summary.replicates;
  std::printf("\n");
  print_replicates_heading(count);
  std::printf("%s: %s%s\n", set_line, summary_figures(summary.v_set, count, false).c_str(),
              proven_note(summary.v_set, count).c_str());
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    const rank_summary& rank = summary.ranks[k];
    std::printf(
        "%s: %s; %s; rank %d (best %d, worst %d, %.2lf to %.2lf)%s\n",
        row_line(table.index[k]).c_str(), summary_figures(summary.loss[k], count, false).c_str(),
        summary_figures(summary.percent[k], count, true).c_str(), summary.rank[k], rank.best,
        rank.worst, rank.low, rank.high, proven_note(summary.loss[k], count).c_str());
    flush_console();
  }
  flush_console();
}

// Prints only; unlike the two functions below it returns no status, so the caller has to supply
// the run's.
void report_replicates_partial(bool chart_asked) {
  if (chart_asked) std::printf("No chart was drawn: the results are partial.\n");
  std::printf(
      "The calculation stopped before the replicates' end: the figures between two bounds are "
      "partial.\n");
  flush_console();
}

// A summary needs two finished replicates; with 0 or 1 done this falls back to the message that
// none was made. The status is that of partial results either way.
int32_t report_replicates_cut(size_t done, size_t count, bool chart_asked) {
  if (done < 2) return report_replicates_stopped();
  if (chart_asked) std::printf("No chart was drawn: the results are partial.\n");
  std::printf(
      "The run stopped before the replicates' end: the summary is over the %zu replicates done "
      "of %zu.\n",
      done, count);
  flush_console();
  return partial_results_status;
}

int32_t report_replicates_stopped() {
  std::printf(
      "The calculation stopped before the replicates' end: no summary over them was made.\n");
  flush_console();
  return partial_results_status;
}
