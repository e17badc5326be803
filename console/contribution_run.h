// How divdrop and divpool end a run once every value is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "replicate_summary.h"

struct contribution_run_end {
  // Some value is only between two ends (a stop by the time limit or by
  // Ctrl-C).
  bool partial = false;
  // Where the chart goes, when one is asked for.
  std::optional<std::string> chart_file;
  // Each returns 0, or 1 after a message.
  std::function<int32_t()> write_report;
  std::function<int32_t(const contribution_summary* replicates)> write_chart;
  // The replicates' summary, printed and written: 0, 1 after a message, or
  // the status of partial results; `done` the replicates done, fewer than
  // `replicate_count` when the run's stop came during them (no summary
  // under two). None where the run has no replicates.
  std::function<int32_t(contribution_summary& summary, size_t& done)> summarize_replicates;
  size_t replicate_count = 0;
  // With --within, the combined scores printed and written, with the
  // replicates' summary where one was made, and their chart, drawn after
  // the run's own and said so: 0, or 1 after a message.
  std::function<int32_t(const contribution_summary* replicates)> write_combined;
  std::function<int32_t(const contribution_summary* replicates)> write_combined_chart;
};

// The report and the combined scores (after the replicates' summary where
// there are replicates); then, where a value is partial, the notice of partial results
// (status 2, no chart, no replicates); else the replicates' summary and the
// chart, each where there is one, and no chart, status 2, where the run's
// stop came during the replicates. Returns the run's status through end_run.
int end_contribution_run(bool interactive, const contribution_run_end& end);
