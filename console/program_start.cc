/*
 * Takes a program from its command line to the point where its own calculation begins.
 * run_console_program parses the options and then runs start under a guard; start reads settings
 * and files, refuses what does not fit, fills a started_run and passes it to the program's run
 * step. The steps are ordered so that option errors come before any file is read, and the matrix's
 * size is checked before the replicates are. A refusal leaves through end_run with the status to
 * return.
 */
#include "program_start.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "distance_file.h"
#include "diversity_memo.h"
#include "matrix_formats.h"

namespace {

// Tells whether the program knows the option at all, not whether the user gave it;
// parsed_options::has answers the latter.
bool has_option(const program_info& info, const char* name) {
  for (const option_definition& option : info.options) {
    if (std::string(option.name) == name) return true;
  }
  return false;
}

// True after the message when the program does not take a set this large;
// `status` is then the run's status.
bool refuse_set_size(set_size_rule rule, int32_t exact_limit, bool exact, int32_t dimension,
                     int& status) {
  // Refusals are failures unless a case below says otherwise; the caller looks at status only when
  // the result is true.
  status = 1;
  switch (rule) {
    case set_size_rule::by_exact:
      if (exact) return refuse_beyond_exact(dimension, exact_limit);
      // Without --exact, a set that is too large ends the run with status 0, so this has to be set
      // before the refusal returns.
      status = 0;
      return refuse_oversized_set(dimension, max_dimension);
    case set_size_rule::exact_only:
      // Without --exact the size is not limited here at all.
      return exact && refuse_beyond_exact(dimension, exact_limit);
    case set_size_rule::engine:
      return refuse_oversized_set(dimension, max_engine_elements);
  }
  return false;
}

int start(const program_info& info, const program_steps& steps, started_run& run,
          std::chrono::steady_clock::time_point started) {
  const parsed_options& options = *run.options;
  run.settings = default_engine_settings();
  std::optional<std::string> replicates_file;
  format_choice formats;
  if (read_engine_settings(info, options, run.settings) != 0) return end_run(false, 1);
  // Set before --replicate-time-limit is read, so that --time-limit's value stands where the other
  // is not given: with --time-limit alone at 60 seconds, a replicate gets 60 as well.
  run.replicate_time_limit = run.settings.time_limit;
  // --time-limit counts from the run's start and bounds the replicates too.
  if (run.settings.time_limit > 0.0) {
    // The limit is a count of seconds in floating point and has to be cast to the clock's own
    // ticks before it can be added to a time point.
    run.settings.deadline =
        started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(run.settings.time_limit));
  }
  // The chain stops at its first failure, so later checks add no second message. The program's own
  // options are read through an optional hook, skipped when it is not set.
  if (read_duration_option(info, options, "replicate-time-limit", run.replicate_time_limit) != 0 ||
      read_file_option(info, options, "replicates", "", replicates_file) != 0 ||
      read_format_options(info, options, formats) != 0 ||
      (steps.read_options && steps.read_options(options) != 0) ||
      refuse_without(info, options, "time-limit", {"exact"}) != 0 ||
      refuse_without(info, options, "replicate-time-limit", {"exact", "replicates"}) != 0) {
    return end_run(false, 1);
  }
  if (get_input_name(run.argc, run.argv, steps.name, run.file_name) != 0) {
    return end_run(run.interactive, 1);
  }
  // The matrix file comes first, then the replicates, then the program's own files; they are
  // compared with each other before any of them is opened for reading here.
  std::vector<run_file> files = {{run_file::role::input, run.file_name, ""}};
  if (replicates_file) files.push_back({run_file::role::input, *replicates_file, ""});
  if (steps.files) {
    const std::vector<run_file> own = steps.files(run.argc, run.argv);
    files.insert(files.end(), own.begin(), own.end());
  }
  if (refuse_clashing_files(files) != 0) return end_run(run.interactive, 1);
  const int32_t limit = name_limit(options);
  std::vector<named_matrix> read;
  distance_file_rules rules;
  rules.format = formats.matrix;
  rules.name_limit = limit;
  if (read_distance_file(run.file_name, rules, read, run.format) != 0) {
    return end_run(run.interactive, 1);
  }
  distance_matrix matrix = std::move(read.front().matrix);
  run.names = std::move(read.front().names);
  run.quoted_names = run.format != matrix_format::square;
  // The empty prefix marks the matrix file itself; read_replicates calls the same hook with the
  // replicate's number in front.
  if (steps.refuse_matrix && steps.refuse_matrix(matrix, "")) return end_run(run.interactive, 1);
  int status = 0;
  if (refuse_set_size(steps.size, steps.exact_limit, options.has("exact"), matrix.dimension,
                      status)) {
    return end_run(run.interactive, status);
  }
  // Needs run.names, moved out of the matrix file above, to match the rows. Without a format
  // chosen for the replicates, the one the matrix file was read in applies.
  if (replicates_file &&
      read_replicates(*replicates_file, run.names, limit, steps.refuse_matrix, run.replicates,
                      formats.replicates.value_or(run.format)) != 0) {
    return end_run(run.interactive, 1);
  }
  run.dimension = matrix.dimension;
  run.list = build_pair_list(matrix);
  // From here on the pair list stands for the matrix, so its memory is given back before the
  // calculation starts.
  free_matrix(matrix);
  // Runs whose every phase can stop take Ctrl-C as a stop: exact ones that
  // can stop with partial results, and divrisk's with an option. Elsewhere
  // the replicates alone do (for_each_replicate).
  std::optional<interruption_guard> interruption;
  if ((options.has("exact") && has_option(info, "time-limit")) ||
      (steps.stops_with_any_option && options.any())) {
    // Held in an optional declared outside the condition, so that the guard lasts until steps.run
    // has returned.
    interruption.emplace();
  }
  run.settings.interrupted = interruption_guard::interrupted();
  hold_for_test("main");
  return steps.run(run);
}

}  // namespace

// The copy keeps the run's deadline, so a replicate is bound both by its own limit and by what is
// left of the whole run's.
engine_settings replicate_settings(const started_run& run) {
  engine_settings settings = run.settings;
  settings.time_limit = run.replicate_time_limit;
  return settings;
}

int run_console_program(const program_info& info, const program_steps& steps, int argc,
                        char** argv) {
  // Taken before anything else, so that parsing and reading files count towards --time-limit.
  const auto started = std::chrono::steady_clock::now();
  install_signal_handlers();
  parsed_options options;
  const int32_t outcome = parse_options(argc, argv, info, options);
  if (outcome == options_failed) return end_run(false, 1);
  if (outcome == options_answered) return end_run(false, 0);
  started_run run;
  run.argc = options.argc();
  run.argv = options.argv();
  run.options = &options;
  // The arguments after the options decide, as the whole command line does
  // without them.
  run.interactive = run.argc < 2;
  // The lambda refers to options and run, which live in this function and so outlast the guarded
  // call.
  return run_guarded(run.interactive, [&] { return start(info, steps, run, started); });
}
