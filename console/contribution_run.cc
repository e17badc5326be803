/*
 * Calls the caller's writers in a fixed order and turns the first outcome that stops the run into
 * its exit status. A writer's nonzero result ends the run at once with status 1. One summary,
 * filled by summarize_replicates, is handed on to the combined scores and the charts, as a null
 * pointer where there is none.
 */
#include "contribution_run.h"

#include <cstdio>

#include "console_frame.h"
#include "replicates.h"

int end_contribution_run(bool interactive, const contribution_run_end& end) {
  // The report's line is flushed as it is printed, as every other is.
  const int32_t written = end.write_report();
  flush_console();
  if (written != 0) return end_run(interactive, 1);
  const bool chart_asked = end.chart_file.has_value();
  const bool replicated = static_cast<bool>(end.summarize_replicates);
  const auto combined = [&](const contribution_summary* replicates) {
    return end.write_combined ? end.write_combined(replicates) : 0;
  };
  // A partial run has no replicates; a partial value enters by both ends.
  if ((end.partial || !replicated) && combined(nullptr) != 0) return end_run(interactive, 1);
  if (end.partial) {
    report_partial_results(chart_asked);
    return end_run(interactive, partial_results_status);
  }
  contribution_summary summary;
  if (replicated) {
    // Starting at the full count makes a summarizer that leaves `done` alone count as complete.
    size_t done = end.replicate_count;
    const int32_t status = end.summarize_replicates(summary, done);
    flush_console();
    if (status == 1) return end_run(interactive, 1);
    // With 1 replicate done of 100, the scores are written without a summary before the run ends
    // as cut short.
    if (combined(done >= 2 ? &summary : nullptr) != 0) return end_run(interactive, 1);
    if (done < end.replicate_count) {
      return end_run(interactive, report_replicates_cut(done, end.replicate_count, chart_asked));
    }
    if (status == partial_results_status) report_replicates_partial(chart_asked);
    if (status != 0) return end_run(interactive, status);
  }
  if (chart_asked) {
    // write_chart must be set whenever chart_file is, since calling an empty std::function throws.
    if (end.write_chart(replicated ? &summary : nullptr) != 0) return end_run(interactive, 1);
    std::printf("The chart was saved to the file %s\n", end.chart_file->c_str());
    flush_console();
    if (end.write_combined_chart &&
        end.write_combined_chart(replicated ? &summary : nullptr) != 0) {
      return end_run(interactive, 1);
    }
  }
  return end_run(interactive, 0);
}
