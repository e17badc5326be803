// A horizontal bar chart in SVG: one bar per row with its label and value,
// negative values to the left of the zero line. The programs that rank
// elements or groups by a value draw their rankings with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "replicate_summary.h"
#include "result_tables.h"

struct chart_bar {
  std::string label;  // bytes as read from a file; made UTF-8 when drawn
  double value = 0.0;
  // A whisker from low to high (an interval of the value) when both are
  // finite; none otherwise.
  double low = NAN;
  double high = NAN;
};

struct bar_chart {
  std::string title;            // ASCII or UTF-8
  std::string value_label;      // under the value axis, e.g. "loss of V(S) (%)"
  std::string value_unit;       // after each value, e.g. "%"
  int decimals = 2;             // of each value beside its bar
  bool estimates = false;       // the values are estimated: said so in the title
  std::string whisker_note;     // under the axis when bars have whiskers, e.g. "whiskers: 5-95 %"
  std::vector<chart_bar> bars;  // drawn top to bottom in this order
};

// Longest bar first, bars of equal length in their given order.
void sort_longest_first(std::vector<chart_bar>& bars);

// The whole document.
std::string bar_chart_svg(const bar_chart& chart);

// Writes the document to `file_name`, replacing an earlier file. Returns 1
// after reporting an open or write error.
int32_t write_bar_chart(const std::string& file_name, const bar_chart& chart);

struct contribution_table;

// What each row of a contribution table takes from V(S), in percent of it,
// longest first: one bar per row, labelled `label_of(index)`. `rows` and
// `symbol` name them in the title and on the axis ("element", "i"). With a
// summary over replicates, each bar has a whisker from its 2.5 to its 97.5
// % point of the loss in percent.
bar_chart loss_chart(const contribution_table& table, double v_set, const char* rows,
                     const char* symbol, const std::function<std::string(int32_t)>& label_of,
                     const contribution_summary* replicates = nullptr);

// The note under a chart whose whiskers span the replicates' interval:
// "whiskers: 2.5-97.5 % of 100 replicates".
std::string replicates_whisker_note(size_t replicates);
