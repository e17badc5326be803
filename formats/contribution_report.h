// The report of divdrop and divpool: a header, the line of V(S), then one
// row per element or group of V(S-i), dV(i) and its percentage.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "replicate_summary.h"
#include "result_tables.h"

struct contribution_report {
  const char* file_name;  // "m_output.txt"
  const char* header;     // the first line, with its line end
  const char* set_label;  // before V(S) on the second line: "V(S)  "
  // Row k's first column, without its tab, from the table's index.
  std::function<std::string(int32_t index)> label;
};

// Writes the report whole, then "The results were saved to the file ...".
// Returns 1 after a message when it could not be written.
int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, double v_set);

// The same when V(S) or rows may be known only between two ends: such a
// figure is written as its two ends, "low..high", in its column.
int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, const value_interval& v_set);

// The tab-separated report over the replicates: a row of V(S) (its value
// in the loss columns, NA in the others), then one per row of the table,
// `first_column` naming the first column ("element") and `label` its
// values. A figure that some replicate left between two ends is written as
// "low..high", and a last column `proven` then gives, for every row, the
// replicates that proved it. Writes it whole, then "The results were saved
// to the file ...". A label is a field as tsv_name writes a name.
// Returns 1 after a message when it could not be written.
int32_t write_contribution_replicates(const char* file_name, const char* first_column,
                                      const contribution_summary& summary,
                                      const contribution_table& table, double v_set,
                                      const std::function<std::string(int32_t index)>& label);

// The report's figures as a tab-separated table for R's read.delim and
// pandas: a header, a row of V(S) (its value under v_without, NA under the
// losses), then the report's rows in its order, each number "%.17g" so that
// the reader takes back the very doubles. Where V(S) or a row is known only
// between two ends, every figure has two columns, `_low` and `_high` (an
// exact value in both).
struct contribution_table_file {
  std::string file_name;     // "m_table.tsv"
  const char* first_column;  // "element"
  // Row k's first field from the table's index, before tsv_name quotes it.
  std::function<std::string(int32_t index)> label;
  // A last column `estimated`, yes or no in every row: divpool's.
  std::optional<bool> estimated;
};

// Writes it whole, then "The table was saved to the file ...". Returns 1
// after a message when it could not be written.
int32_t write_contribution_table(const contribution_table_file& table_file,
                                 const contribution_table& table, const value_interval& v_set);
