/*
 * Draws values as horizontal SVG bars and builds such a chart from a table of losses.
 * bar_chart_svg goes over the bars twice: first to format the texts and find the widest ones and
 * the value range, then to place the rows, since the horizontal scale depends on those totals.
 * Bars are drawn in the order given, so a ranking has to be sorted beforehand, as loss_chart does.
 * Values that are not finite count as 0 in sorting and scaling and are written as "undefined".
 */
#include "bar_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report_file.h"
#include "result_tables.h"
#include "svg_text.h"

namespace {

// The test picks the bars out from other rectangles by this height, so the two have to change
// together.
constexpr double bar_height = 14;

// A value that is not a number (a percentage of a zero total) has no bar.
double drawn(double value) { return std::isfinite(value) ? value : 0.0; }

bool has_whisker(const chart_bar& bar) { return std::isfinite(bar.low) && std::isfinite(bar.high); }

std::string value_text(const bar_chart& chart, double value) {
  if (!std::isfinite(value)) return "undefined";
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", chart.decimals, value);
  // With two decimals -0.001 prints as "-0.00", which holds nothing but "-", "0" and ".", so its
  // sign goes; "-0.01" has a 1 and keeps it.
  std::string out = text;
  // A value that rounds to zero shows no sign.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out + chart.value_unit;
}

}  // namespace

// Comparing with NaN is false either way, which would break the strict weak ordering
// std::stable_sort requires; drawn() makes it 0 first, so such a bar ranks with the zeros.
void sort_longest_first(std::vector<chart_bar>& bars) {
  std::stable_sort(bars.begin(), bars.end(), [](const chart_bar& a, const chart_bar& b) {
    return std::fabs(drawn(a.value)) > std::fabs(drawn(b.value));
  });
}

std::string bar_chart_svg(const bar_chart& chart) {
  using namespace svg_layout;
  std::vector<std::string> labels;
  std::vector<std::string> values;
  double label_width = 0;
  double value_width = 0;
  double low = 0;
  double high = 0;
  for (const chart_bar& bar : chart.bars) {
    labels.push_back(xml_text(bar.label));
    values.push_back(value_text(chart, bar.value));
    // Measured on the label as given: an escaped ampersand is several characters in the markup but
    // one on the page.
    label_width = std::max(label_width, text_width(bar.label, font_size));
    value_width = std::max(value_width, text_width(values.back(), font_size));
    low = std::min(low, drawn(bar.value));
    high = std::max(high, drawn(bar.value));
    if (has_whisker(bar)) {
      low = std::min(low, std::min(bar.low, bar.high));
      high = std::max(high, std::max(bar.low, bar.high));
    }
  }
  // Both ends started at 0, so low <= 0 <= high and this happens when both are 0; x_of would
  // otherwise divide by zero.
  if (!(high > low)) high = low + 1;  // all zero: an axis of one unit

  // A negative value is written left of its bar, so a range that reaches below zero needs a second
  // text column between the labels and the plot.
  const double plot_left = margin + label_width + 8 + (low < 0 ? value_width + 6 : 0);
  const double plot_right = plot_left + plot_width;
  const double width = plot_right + value_width + 6 + margin;
  const double rows_bottom = top + row_height * static_cast<double>(chart.bars.size());
  const double axis_y = rows_bottom + 6;
  const bool note = !chart.whisker_note.empty();
  const double height = axis_y + 36 + (note ? row_height : 0) + margin;
  // Bars of 40 and -10 give low = -10 and high = 40: zero falls at 10 / 50 = 0.2 of the plot
  // width, and the bars cover 0.8 and 0.2 of it.
  auto x_of = [&](double value) { return plot_left + (value - low) / (high - low) * plot_width; };
  const double zero = x_of(0.0);

  std::string title = chart.title;
  if (chart.estimates) title += " (estimated values)";
  std::string out = svg_begin(width, height, title);
  out += svg_axis(low, high, plot_left, plot_right, axis_y, top, chart.value_label);
  for (size_t k = 0; k < chart.bars.size(); ++k) {
    const double value = drawn(chart.bars[k].value);
    const double row_top = top + row_height * static_cast<double>(k);
    const double middle = row_top + row_height / 2 + baseline_drop;
    const double end = x_of(value);
    out += "<text x=\"" + svg_number(margin + label_width) + "\" y=\"" + svg_number(middle) +
           "\" text-anchor=\"end\">" + labels[k] + "</text>\n";
    // An SVG rectangle may not have a negative width, so a negative bar starts at its value and
    // runs right to zero.
    out += "<rect x=\"" + svg_number(std::min(zero, end)) + "\" y=\"" +
           svg_number(row_top + (row_height - bar_height) / 2) + "\" width=\"" +
           svg_number(std::fabs(end - zero)) + "\" height=\"" + svg_number(bar_height) +
           "\" fill=\"" + (value < 0 ? "#c0504d" : "#4f81bd") + "\"/>\n";
    const bool left = value < 0;
    double label_at = end;
    if (has_whisker(chart.bars[k])) {
      const chart_bar& bar = chart.bars[k];
      const double from = x_of(std::min(bar.low, bar.high));
      const double to = x_of(std::max(bar.low, bar.high));
      // middle is the text's baseline; without baseline_drop it is the row's centre, and the caps
      // reach 4 above and below that.
      const double cap_top = middle - baseline_drop - 4;
      const double cap_bottom = cap_top + 8;
      const double y = middle - baseline_drop;
      out += "<path d=\"M" + svg_number(from) + " " + svg_number(cap_top) + "V" +
             svg_number(cap_bottom) + "M" + svg_number(from) + " " + svg_number(y) + "H" +
             svg_number(to) + "M" + svg_number(to) + " " + svg_number(cap_top) + "V" +
             svg_number(cap_bottom) + "\" stroke=\"#333333\" fill=\"none\"/>\n";
      // The value stands clear of its whisker.
      label_at = left ? std::min(end, from) : std::max(end, to);
    }
    out += "<text x=\"" + svg_number(left ? label_at - 4 : label_at + 4) + "\" y=\"" +
           svg_number(middle) + "\"" + (left ? " text-anchor=\"end\"" : "") + ">" + values[k] +
           "</text>\n";
  }
  if (note) {
    out += "<text x=\"" + svg_number((plot_left + plot_right) / 2) + "\" y=\"" +
           svg_number(axis_y + 36 + row_height / 2 + baseline_drop) + "\" text-anchor=\"middle\">" +
           xml_text(chart.whisker_note) + "</text>\n";
  }
  out += "<line x1=\"" + svg_number(zero) + "\" y1=\"" + svg_number(top) + "\" x2=\"" +
         svg_number(zero) + "\" y2=\"" + svg_number(axis_y) + "\" stroke=\"black\"/>\n";
  return out + svg_end();
}

int32_t write_bar_chart(const std::string& file_name, const bar_chart& chart) {
  return write_text_file(file_name, bar_chart_svg(chart));
}

std::string replicates_whisker_note(size_t replicates) {
  return "whiskers: 2.5-97.5 % of " + std::to_string(replicates) + " replicates";
}

bar_chart loss_chart(const contribution_table& table, double v_set, const char* rows,
                     const char* symbol, const std::function<std::string(int32_t)>& label_of,
                     const contribution_summary* replicates) {
  bar_chart chart;
  char text[128];
  std::snprintf(text, sizeof text, "Loss of diversity without each %s, V(S) = %lf", rows, v_set);
  chart.title = text;
  chart.value_label = std::string("dV(") + symbol + ") in percent of V(S)";
  chart.value_unit = "%";
  // Table and summary are both read at row k, and index[k] serves just for the label, so the
  // summary must keep its rows in the table's order.
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    chart.bars.push_back({label_of(table.index[k]), table.dv_percent[k]});
    if (replicates != nullptr) {
      // From the lower ends' point to the upper ends': the same point where
      // every replicate proved the row.
      chart.bars.back().low = replicates->percent[k].lower.low;
      chart.bars.back().high = replicates->percent[k].upper.high;
    }
  }
  if (replicates != nullptr) chart.whisker_note = replicates_whisker_note(replicates->replicates);
  // Sorted last: from here on a bar's position no longer matches its table row.
  sort_longest_first(chart.bars);
  return chart;
}
