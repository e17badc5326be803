// Several matrices over one set (resampled estimates of its distances):
// the options, the file of replicates read and matched to the matrix file's
// elements by name, and the replicates computed side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "distance_text.h"
#include "engine_settings.h"
#include "matrix_file.h"
#include "options.h"
#include "pair_list.h"
#include "replicate_summary.h"
#include "result_tables.h"

// Whether a calculation prints its lines as it goes: a replicate's does not.
enum class console_lines { shown, quiet };

// Adds --replicates=FILE, --long-names, --format and --replicates-format
// to a program's options.
void add_replicate_options(program_info& info);

// The longest name a run takes: 255 with --long-names, else 10.
int32_t name_limit(const parsed_options& options);

// Beside the reader's own: true after the message (which starts with the
// prefix given) when a replicate's distances are refused.
using matrix_refusal = std::function<bool(const distance_matrix&, const std::string& prefix)>;

// Reads the file of replicates, in `format`: two or more matrices of the
// dimension of `names`, each over the same names in any order, given back
// in the order of `names` (the kth of a name that stands twice is matched
// to its kth). Returns 1 after a message that names the replicate by its
// number, or a defect of a format other than square by its line.
int32_t read_replicates(const std::string& file_name, const element_names& names, int32_t limit,
                        const matrix_refusal& refuse, std::vector<distance_matrix>& replicates,
                        matrix_format format = matrix_format::square);

// The matrix `replicate` in the order of `names`; `order[i]` is the row of
// the replicate whose element is names' i. Only values above the diagonal
// count: each pair takes the replicate's value above its own diagonal.
distance_matrix reordered(const distance_matrix& replicate, const std::vector<int32_t>& order);

// Calls `compute(r, settings)` for each replicate r < count and returns
// the replicates done, in order: all of them unless the run's stop came
// (stop_requested(settings): its deadline, or the interruption, which is in
// force while the replicates run). From then on no replicate begins, and
// one that `compute` says stopped before its end (true), or that threw
// calculation_stopped, is not done; the others keep running to their end.
// Up to `settings.threads` replicates run side by side, each on one thread
// with an equal share of the memory limit, so that together they never
// pass it. Once one does not fit its share, it and the replicates not yet
// begun run afterwards one at a time, each with the whole limit and every
// thread. Each gets the settings' time limit, to count from its own start
// (a replicate run again counts anew), within the run's deadline. What
// `compute` stores must depend on r alone, so that the results are the same
// whatever the threads. On a terminal, a line shows how many are done.
// Rethrows the first exception of a replicate, memory_limit_exceeded only
// when one needs more than the whole limit.
std::vector<size_t> for_each_replicate(
    size_t count, const engine_settings& settings,
    const std::function<bool(size_t, const engine_settings&)>& compute);

// `items` of the replicates `done` (for_each_replicate), in their order.
template <class T>
std::vector<T> done_ones(const std::vector<T>& items, const std::vector<size_t>& done) {
  std::vector<T> kept;
  kept.reserve(done.size());
  for (const size_t r : done) kept.push_back(items[r]);
  return kept;
}

// How a run whose stop came during its replicates ends, after the summary
// over the `done` of `count` when there are two or more: the message that
// says so ("the summary is over the 3 replicates done of 5", or that no
// summary was made), and the status of partial results; a chart asked for
// is not drawn.
int32_t report_replicates_cut(size_t done, size_t count, bool chart_asked);

// Adds --replicate-time-limit; `help` says what a stopped replicate gives.
void add_replicate_time_limit_option(program_info& info, const char* help);

// Says that a run stopped before its replicates began, so that no summary
// was made (divtree, whose stopped path would not be the one a whole run
// supports); returns the status of partial results.
int32_t report_replicates_stopped();

// The message of a run whose summary over the replicates is partly
// intervals; a chart asked for is not drawn, as with partial results.
void report_replicates_partial(bool chart_asked);

// The heading of a summary over `count` replicates on the console: "Over 2
// replicates: mean, standard deviation and the 2.5-97.5 % points".
void print_replicates_heading(size_t count);

// The summary over the replicates on the console: a blank line, the heading
// (print_replicates_heading), V(S) after `set_line` ("Diversity of set"),
// then per row after `row_line(index)` ("Marginal diversity of Angus") its
// loss, its loss in percent and its rank, each with the interval. A figure
// that some replicate left between two ends reads "between L and U", and
// its line ends with how many replicates proved it.
void print_contribution_summary(const contribution_summary& summary,
                                const contribution_table& table, const char* set_line,
                                const std::function<std::string(int32_t index)>& row_line);
