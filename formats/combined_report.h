// The combined scores of divdrop and divpool: each row's loss of V(S)
// beside its within score and the scores that combine them, as a
// tab-separated file and as a table on the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conservation_scores.h"

struct combined_report {
  const char* file_name = "";       // "m_combined.txt"
  const char* first_column = "";    // "element"
  std::vector<std::string> labels;  // one per row, as read
  std::vector<score_column> columns;
  size_t replicates = 0;  // the replicates the points are over, for the chart's note
};

// The file: a header, then a row per label, every score with six decimals
// (NA where there is none), the ranks as whole numbers.
std::string combined_tsv(const combined_report& report);

// The same as a table for the console, in percent with two decimals, the
// columns aligned, under a line that says what it is.
std::string combined_console_table(const combined_report& report);

// Prints the console's table, then writes the file whole and says so.
// Returns 1 after a message when it could not be written.
int32_t print_and_write_combined(const combined_report& report);

// The scores side by side, a group of bars per row, longest between loss
// first: one bar per score (between, within, aggregate where there is one,
// 5:1) in colours a legend names, each with its value and, where the
// columns give its replicates' points, a whisker between them. `title` heads
// it.
std::string combined_chart_svg(const combined_report& report, const std::string& title);

// Writes the chart to `file_name` and says so; 1 after a message.
int32_t write_combined_chart(const std::string& file_name, const combined_report& report,
                             const std::string& title);
