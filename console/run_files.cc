/*
 * Compares the files of a run by identity rather than by spelling, and stops at the first clash
 * with one message and status 1. Outputs are checked against inputs first and against each other
 * second, so an endangered input is reported ahead of two clashing outputs.
 */
#include "run_files.h"

#include <cstdio>

#include "console_frame.h"
#include "file_identity.h"

int32_t refuse_clashing_files(const std::vector<run_file>& files) {
  // Parallel to `files`: ids[i] belongs to files[i].
  std::vector<file_identity> ids;
  for (const run_file& f : files) ids.push_back(identify_file(f.path));
  const auto output = [](const run_file& f) { return f.kind != run_file::role::input; };
  // `written` must be an output. The kind of `other` picks the message, so the order of the two
  // arguments matters.
  const auto refuse = [](const run_file& written, const run_file& other) {
    if (other.kind == run_file::role::input) {
      if (written.kind == run_file::role::report) {
        std::printf("Error: the report %s would overwrite the input file %s!\n",
                    written.path.c_str(), other.path.c_str());
      } else {
        std::printf("Error: %s would overwrite the input file %s!\n", written.option.c_str(),
                    other.path.c_str());
      }
    } else if (other.kind == run_file::role::report) {
      std::printf("Error: %s would overwrite the report %s!\n", written.option.c_str(),
                  other.path.c_str());
    } else {
      std::printf("Error: %s and %s name the same file %s!\n", other.option.c_str(),
                  written.option.c_str(), other.path.c_str());
    }
    flush_console();
    return 1;
  };
  for (size_t i = 0; i < files.size(); ++i) {
    if (!output(files[i])) continue;
    for (size_t j = 0; j < files.size(); ++j) {
      if (!output(files[j]) && ids[i] == ids[j]) return refuse(files[i], files[j]);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!output(files[i])) continue;
    // Looking only at earlier files meets each pair once and never compares a file with itself.
    for (size_t j = 0; j < i; ++j) {
      if (!output(files[j]) || !(ids[i] == ids[j])) continue;
      // The option is what would overwrite the program's own report.
      const bool report_later = files[i].kind == run_file::role::report;
      return report_later ? refuse(files[j], files[i]) : refuse(files[i], files[j]);
    }
  }
  return 0;
}
