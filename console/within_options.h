// --within and --fst of divdrop and divpool: each element's own diversity,
// which the combined scores set beside its loss of V(S).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "run_files.h"

struct within_request {
  std::optional<std::string> file;  // --within's
  std::optional<double> fst;        // --fst's, 0 to 1
};

// Adds --within=FILE and --fst=F.
void add_within_options(program_info& info);

// Reads both; --fst needs --within. Returns 1 after reporting a bad value.
int32_t read_within_options(const program_info& info, const parsed_options& options,
                            within_request& within);

// With --within: its file as an input, the combined report as one of the
// run's reports and, where a chart is asked for (`combined_chart` not
// empty), the combined chart as the file of --svg.
void add_within_files(const within_request& within, const char* combined_file,
                      const std::string& combined_chart, std::vector<run_file>& files);
