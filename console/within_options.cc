/*
 * Handles the options for scoring an element's own diversity: declares them, reads them into a
 * request, and lists the files they bring into the run. The request links the steps, so it must be
 * read before its files are added, and those must be listed before the run checks its files for
 * clashes.
 */
#include "within_options.h"

#include "text_input.h"

void add_within_options(program_info& info) {
  info.options.insert(info.options.end(),
                      {
                          {"within", option_value::required, "FILE",
                           "also score each element's own diversity (He, allelic\n"
                           "                         richness), one line each in FILE, beside "
                           "its loss"},
                          {"fst", option_value::required, "F",
                           "with --within, the set's F_ST (0 to 1): the aggregate score\n"
                           "                         F between + (1 - F) within"},
                      });
}

int32_t read_within_options(const program_info& info, const parsed_options& options,
                            within_request& within) {
  if (read_file_option(info, options, "within", "", within.file) != 0) return 1;
  if (refuse_without(info, options, "fst", {"within"}) != 0) return 1;
  // Clears a value left in the request, so that without --fst it comes back empty.
  within.fst.reset();
  if (!options.has("fst")) return 0;
  const std::string text = options.value("fst").value_or("");
  std::string fault;
  const std::optional<double> value = written_number(text, fault);
  // Written as a negated range so that a NaN, which fails both comparisons, would be refused too.
  if (!value || !(*value >= 0.0 && *value <= 1.0)) {
    // The reader's fault is added only when no number came back; 1.5 is a number, so its message
    // gives just the range.
    const std::string why = value ? "" : ": it " + fault;
    report_bad_option(info, "invalid F_ST '" + shown_word(text) + "' for --fst" + why +
                                " (a number from 0 to 1)");
    return 1;
  }
  within.fst = *value;
  return 0;
}

void add_within_files(const within_request& within, const char* combined_file,
                      const std::string& combined_chart, std::vector<run_file>& files) {
  // Without --within the list stays as it was, even if a chart is named.
  if (!within.file) return;
  files.push_back({run_file::role::input, *within.file, ""});
  files.push_back({run_file::role::report, combined_file, ""});
  if (!combined_chart.empty()) files.push_back({run_file::role::option, combined_chart, "--svg"});
}
