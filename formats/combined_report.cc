/*
 * Turns one table of scores, with labelled rows and named columns, into a TSV file, an aligned
 * console table and an SVG chart with a group of bars per row. Labels and column values share the
 * row index k, which is not checked, so a column needs a value for every label. Both tables keep
 * the report's row order, while the chart ranks the rows through a separate list of indices. The
 * chart finds its scores and their whisker ends by exact column name, so a renamed column drops
 * out of it without an error.
 */
#include "combined_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bar_chart.h"
#include "name_text.h"
#include "report_file.h"
#include "svg_text.h"

namespace {

// The check comes first because converting NaN or an infinity to an integer is undefined. The cast
// drops a fraction, so 3.0 prints as "3".
std::string rank_text(double rank) {
  return std::isfinite(rank) ? std::to_string(static_cast<long long>(rank)) : "NA";
}

std::string console_number(double value) {
  if (!std::isfinite(value)) return "NA";
  char text[400];
  std::snprintf(text, sizeof text, "%.2lf", value);
  return text;
}

// The console's shorter heading: the file's without "_percent".
std::string console_heading(const std::string& name) {
  // The unit is cut out wherever it stands, so what follows it stays: "between_percent_q025"
  // becomes "between_q025".
  const std::string unit = "_percent";
  const size_t at = name.find(unit);
  return at == std::string::npos ? name : name.substr(0, at) + name.substr(at + unit.size());
}

}  // namespace

std::string combined_tsv(const combined_report& report) {
  std::string text = report.first_column;
  for (const score_column& column : report.columns) text += "\t" + column.name;
  text += "\n";
  for (size_t k = 0; k < report.labels.size(); ++k) {
    text += tsv_name(report.labels[k]);
    for (const score_column& column : report.columns) {
      text += "\t" + (column.rank ? rank_text(column.values[k]) : tsv_number(column.values[k]));
    }
    text += "\n";
  }
  return text;
}

std::string combined_console_table(const combined_report& report) {
  std::vector<std::vector<std::string>> cells(report.labels.size() + 1);
  cells[0].push_back(report.first_column);
  for (size_t k = 0; k < report.labels.size(); ++k) cells[k + 1].push_back(report.labels[k]);
  for (const score_column& column : report.columns) {
    cells[0].push_back(console_heading(column.name));
    for (size_t k = 0; k < report.labels.size(); ++k) {
      cells[k + 1].push_back(column.rank ? rank_text(column.values[k])
                                         : console_number(column.values[k]));
    }
  }
  // The cells are all built before any is printed, as a column's width is that of its widest cell,
  // heading included. No cell is wider than its width, so the unsigned subtractions below cannot
  // wrap.
  std::vector<size_t> width(cells[0].size(), 0);
  for (const std::vector<std::string>& row : cells) {
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string text = "Within and between, in percent:\n";
  for (const std::vector<std::string>& row : cells) {
    // The labels to the left, the figures to the right.
    text += row[0] + std::string(width[0] - row[0].size(), ' ');
    for (size_t c = 1; c < row.size(); ++c) {
      text += "  " + std::string(width[c] - row[c].size(), ' ') + row[c];
    }
    text += "\n";
  }
  return text;
}

int32_t print_and_write_combined(const combined_report& report) {
  // Printed and flushed before the file is written: the figures are shown even if saving fails,
  // and they come ahead of the error message on stderr.
  std::printf("%s", combined_console_table(report).c_str());
  std::fflush(stdout);
  if (write_text_file(report.file_name, combined_tsv(report)) != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", report.file_name);
  std::fflush(stdout);
  return 0;
}

namespace {

struct chart_series {
  const char* column;  // "between_percent"
  const char* legend;  // "between"
  const char* colour;
};

// The order here is that of the bars within a group and of the legend, and the first series the
// report has also ranks the rows. Without "between_percent" they are ranked by "within_percent".
constexpr chart_series all_series[] = {{"between_percent", "between", "#4f81bd"},
                                       {"within_percent", "within", "#9bbb59"},
                                       {"aggregate_percent", "aggregate", "#8064a2"},
                                       {"five_to_one_percent", "5:1", "#f79646"}};

// The result points into report.columns and holds as long as that vector is unchanged; nullptr
// means there is no such column.
const score_column* column_named(const combined_report& report, const std::string& name) {
  for (const score_column& column : report.columns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

// A bar's value beside it; a value that rounds to zero shows no sign.
std::string bar_value(double value) {
  // For -0.004 this is "-0.00", with no digit but 0, so the sign is dropped and "0.00%" is left.
  std::string text = console_number(value);
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text + "%";
}

// A finite value, or 0: a score that is no number has no bar.
double drawn(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

std::string combined_chart_svg(const combined_report& report, const std::string& title) {
  using namespace svg_layout;
  struct drawn_series {
    const chart_series* series;
    const score_column* values;
    const score_column* low;  // the whisker's ends, or none
    const score_column* high;
  };
  std::vector<drawn_series> shown;
  for (const chart_series& s : all_series) {
    const score_column* values = column_named(report, s.column);
    if (values == nullptr) continue;
    shown.push_back({&s, values, column_named(report, std::string(s.column) + "_q025"),
                     column_named(report, std::string(s.column) + "_q975")});
  }
  const size_t rows = report.labels.size();
  // Indices are sorted instead of rows, because labels and columns are separate vectors tied by k.
  // Values 5, -20, 10 give the order 1, 2, 0.
  std::vector<size_t> order(rows);
  for (size_t k = 0; k < rows; ++k) order[k] = k;
  // front() of an empty vector is undefined, so a report with none of the known series keeps its
  // row order.
  if (!shown.empty()) {
    const std::vector<double>& between = shown.front().values->values;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return std::fabs(drawn(between[a])) > std::fabs(drawn(between[b]));
    });
  }
  // Puts the two ends in ascending order; the callers use low and high just when this returns
  // true.
  const auto whisker = [](const drawn_series& s, size_t k, double& low, double& high) {
    if (s.low == nullptr || s.high == nullptr) return false;
    low = std::min(s.low->values[k], s.high->values[k]);
    high = std::max(s.low->values[k], s.high->values[k]);
    return std::isfinite(low) && std::isfinite(high);
  };

  double label_width = 0;
  double value_width = 0;
  double low = 0;
  double high = 0;
  for (size_t k = 0; k < rows; ++k) {
    label_width = std::max(label_width, text_width(report.labels[k], font_size));
    for (const drawn_series& s : shown) {
      const double value = drawn(s.values->values[k]);
      value_width = std::max(value_width, text_width(bar_value(value), font_size));
      low = std::min(low, value);
      high = std::max(high, value);
      double from = 0;
      double to = 0;
      if (whisker(s, k, from, to)) {
        low = std::min(low, from);
        high = std::max(high, to);
      }
    }
  }
  // The range started at 0 on both sides, so this is the case low = high = 0, where x_of would
  // divide by zero.
  if (!(high > low)) high = low + 1;  // all zero: an axis of one unit

  // The legend under the axis, a square of each colour and its score, then
  // what the whiskers span.
  const bool whiskers =
      report.replicates >= 2 && std::any_of(shown.begin(), shown.end(), [](const drawn_series& s) {
        return s.low != nullptr && s.high != nullptr;
      });
  // The flag governs the note alone; the bars below draw their whiskers from the columns whatever
  // the number of replicates.
  const std::string note = whiskers ? replicates_whisker_note(report.replicates) : "";
  // The same steps as where the legend is drawn: 14 for the square and its gap, the text, then 18
  // before the next entry. The two must stay equal, or the page width no longer fits the legend.
  double legend_width = 0;
  for (const drawn_series& s : shown)
    legend_width += 14 + text_width(s.series->legend, font_size) + 18;
  if (whiskers) legend_width += text_width(note, font_size);

  const double bar_height = 14;
  // Three series give 3 * 14 + 8 = 50; the 8 is split into 4 above the bars, added in group_top,
  // and 4 below.
  const double group_height = bar_height * static_cast<double>(shown.size()) + 8;
  const double plot_left = margin + label_width + 8 + (low < 0 ? value_width + 6 : 0);
  const double plot_right = plot_left + plot_width;
  // The legend starts at plot_left and may be longer than the plot, so the wider of the two sets
  // the page.
  const double width = std::max(plot_right + value_width + 6, plot_left + legend_width) + margin;
  const double rows_bottom = top + group_height * static_cast<double>(rows);
  const double axis_y = rows_bottom + 6;
  const double legend_y = axis_y + 36 + row_height / 2;
  const double height = legend_y + row_height / 2 + margin;
  const auto x_of = [&](double value) {
    return plot_left + (value - low) / (high - low) * plot_width;
  };
  const double zero = x_of(0.0);

  std::string out = svg_begin(width, height, title);
  out += svg_axis(low, high, plot_left, plot_right, axis_y, top, "score in percent");
  for (size_t r = 0; r < rows; ++r) {
    // r is the place on the page and k the row in the report: positions go by r, labels and values
    // by k.
    const size_t k = order[r];
    const double group_top = top + group_height * static_cast<double>(r) + 4;
    // group_top already lies 4 inside the group, so 4 comes off again to centre the label: with a
    // height of 50 it stands 25 below the group's top.
    out += "<text x=\"" + svg_number(margin + label_width) + "\" y=\"" +
           svg_number(group_top + group_height / 2 - 4 + baseline_drop) +
           "\" text-anchor=\"end\">" + xml_text(report.labels[k]) + "</text>\n";
    for (size_t b = 0; b < shown.size(); ++b) {
      const drawn_series& s = shown[b];
      const double value = drawn(s.values->values[k]);
      const double bar_top = group_top + bar_height * static_cast<double>(b);
      const double middle = bar_top + bar_height / 2;
      const double end = x_of(value);
      // A bar is drawn 1 short of its slot above and below, which leaves a gap of 2 between
      // neighbours.
      out += "<rect x=\"" + svg_number(std::min(zero, end)) + "\" y=\"" + svg_number(bar_top + 1) +
             "\" width=\"" + svg_number(std::fabs(end - zero)) + "\" height=\"" +
             svg_number(bar_height - 2) + "\" fill=\"" + s.series->colour + "\"/>\n";
      const bool left = value < 0;
      double label_at = end;
      double from = 0;
      double to = 0;
      if (whisker(s, k, from, to)) {
        const double x_from = x_of(from);
        const double x_to = x_of(to);
        out += "<path d=\"M" + svg_number(x_from) + " " + svg_number(middle - 3) + "V" +
               svg_number(middle + 3) + "M" + svg_number(x_from) + " " + svg_number(middle) + "H" +
               svg_number(x_to) + "M" + svg_number(x_to) + " " + svg_number(middle - 3) + "V" +
               svg_number(middle + 3) + "\" stroke=\"#333333\" fill=\"none\"/>\n";
        // The value stands clear of its whisker.
        label_at = left ? std::min(end, x_from) : std::max(end, x_to);
      }
      out += "<text x=\"" + svg_number(left ? label_at - 4 : label_at + 4) + "\" y=\"" +
             svg_number(middle + baseline_drop) + "\"" + (left ? " text-anchor=\"end\"" : "") +
             ">" + bar_value(value) + "</text>\n";
    }
  }
  double x = plot_left;
  for (const drawn_series& s : shown) {
    out += "<rect x=\"" + svg_number(x) + "\" y=\"" + svg_number(legend_y - 5) +
           "\" width=\"10\" height=\"10\" fill=\"" + s.series->colour + "\"/>\n";
    out += "<text x=\"" + svg_number(x + 14) + "\" y=\"" + svg_number(legend_y + baseline_drop) +
           "\">" + xml_text(s.series->legend) + "</text>\n";
    x += 14 + text_width(s.series->legend, font_size) + 18;
  }
  if (whiskers) {
    out += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(legend_y + baseline_drop) + "\">" +
           xml_text(note) + "</text>\n";
  }
  // SVG paints in document order, so the zero line comes after the bars to lie over their edges.
  out += "<line x1=\"" + svg_number(zero) + "\" y1=\"" + svg_number(top) + "\" x2=\"" +
         svg_number(zero) + "\" y2=\"" + svg_number(axis_y) + "\" stroke=\"black\"/>\n";
  return out + svg_end();
}

int32_t write_combined_chart(const std::string& file_name, const combined_report& report,
                             const std::string& title) {
  // The message follows a successful write, so it never names a chart that was not saved.
  if (write_text_file(file_name, combined_chart_svg(report, title)) != 0) return 1;
  std::printf("The chart was saved to the file %s\n", file_name.c_str());
  std::fflush(stdout);
  return 0;
}
