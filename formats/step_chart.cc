/*
 * Builds a step line chart as one SVG string and hands it to write_text_file. A first pass over
 * the points finds the data range and the widest name, and the tick labels then fix the left edge,
 * so that data can be mapped to picture coordinates. Names are placed before anything is drawn,
 * because their lowest edge decides the picture's height, which svg_begin needs at the start. The
 * drawing then follows in paint order: grid, curve, and last the points with their names.
 */
#include "step_chart.h"

#include <algorithm>
#include <cmath>

#include "report_file.h"
#include "svg_text.h"

namespace {

constexpr double plot_height = 320;

}  // namespace

std::string step_chart_svg(const step_chart& chart) {
  using namespace svg_layout;
  // Starting from chart.start keeps the range defined when there are no points.
  double x_low = chart.start.x;
  double x_high = chart.start.x;
  double y_low = chart.start.y;
  double y_high = chart.start.y;
  double label_width = 0;
  for (const step_point& p : chart.points) {
    x_low = std::min(x_low, p.x);
    x_high = std::max(x_high, p.x);
    y_low = std::min(y_low, p.y);
    y_high = std::max(y_high, p.y);
    label_width = std::max(label_width, text_width(p.label, font_size));
  }
  // A range of zero width would make x_of and y_of divide by zero, so it is widened to 1.
  if (!(x_high > x_low)) x_high = x_low + 1;
  if (!(y_high > y_low)) y_high = y_low + 1;
  // A little room above and below, so that no point sits on the frame.
  const double room = (y_high - y_low) / 20;
  // Values from 0 to 100 give a room of 5, hence an axis from -5 to 105.
  y_low -= room;
  y_high += room;
  const std::vector<double> y_ticks = axis_ticks(y_low, y_high);
  // With fewer than two ticks there is no spacing to measure, so 1.0 stands in.
  const double y_step = y_ticks.size() >= 2 ? y_ticks[1] - y_ticks[0] : 1.0;
  double tick_width = 0;
  for (double tick : y_ticks) {
    tick_width = std::max(tick_width, text_width(tick_label(tick, y_step), font_size));
  }
  // The vertical axis's label stands turned left of its tick labels.
  const double plot_left = margin + font_size + 8 + tick_width + 8;
  const double plot_right = plot_left + plot_width;
  const double plot_top = top + 8;
  const double axis_y = plot_top + plot_height;
  // A name starts 5 right of its point, so the 6 plus the widest name holds even one at
  // plot_right.
  const double width = plot_right + 6 + label_width + margin;
  auto x_of = [&](double x) { return plot_left + (x - x_low) / (x_high - x_low) * plot_width; };
  // SVG's y grows downwards, hence the subtraction: on an axis from -5 to 105, the value 50 lies
  // 55/110 * 320 = 160 above axis_y.
  auto y_of = [&](double y) { return axis_y - (y - y_low) / (y_high - y_low) * plot_height; };

  // Each name stands below and right of its point, under the level that
  // follows it, where a line that rises never passes. From the last point
  // back, a name that would overlap one placed already moves a row down.
  struct box {
    double left, right, top, bottom;
  };
  std::vector<box> placed;
  std::vector<double> baselines(chart.points.size());
  // The test comes before the decrement, so index 0 is visited and the unsigned k never wraps
  // inside the loop.
  for (size_t k = chart.points.size(); k-- > 0;) {
    const step_point& p = chart.points[k];
    const double left = x_of(p.x) + 5;
    const double right = left + text_width(p.label, font_size);
    double baseline = y_of(p.y) + baseline_drop + 8;
    // A move can land the name on a box already checked, so the scan repeats until nothing moves.
    // It ends because the baseline only grows and each box can push a name once.
    for (bool moved = true; moved;) {
      moved = false;
      for (const box& other : placed) {
        if (left < other.right && other.left < right && baseline - font_size < other.bottom &&
            other.top < baseline + 3) {
          baseline = other.bottom + font_size + 1;
          moved = true;
        }
      }
    }
    baselines[k] = baseline;
    placed.push_back({left, right, baseline - font_size, baseline + 3});
  }
  // Names pushed down far enough stand below the axis: the picture grows.
  double lowest = axis_y + 36;
  for (const box& b : placed) lowest = std::max(lowest, b.bottom);
  const double height = lowest + margin;

  std::string out = svg_begin(width, height, chart.title);
  out += svg_axis(x_low, x_high, plot_left, plot_right, axis_y, plot_top, chart.x_label);
  out += "<g stroke=\"black\" stroke-width=\"1\">\n<line x1=\"" + svg_number(plot_left) +
         "\" y1=\"" + svg_number(plot_top) + "\" x2=\"" + svg_number(plot_left) + "\" y2=\"" +
         svg_number(axis_y) + "\"/>\n";
  // Kept apart from the lines, since text inside their group would inherit its black stroke.
  std::string labels;
  for (double tick : y_ticks) {
    const std::string ys = svg_number(y_of(tick));
    out += "<line x1=\"" + svg_number(plot_left) + "\" y1=\"" + ys + "\" x2=\"" +
           svg_number(plot_right) + "\" y2=\"" + ys + "\" stroke=\"#dddddd\"/>\n";
    out += "<line x1=\"" + svg_number(plot_left - 5) + "\" y1=\"" + ys + "\" x2=\"" +
           svg_number(plot_left) + "\" y2=\"" + ys + "\"/>\n";
    labels += "<text x=\"" + svg_number(plot_left - 8) + "\" y=\"" +
              svg_number(y_of(tick) + baseline_drop) + "\">" + tick_label(tick, y_step) +
              "</text>\n";
  }
  out += "</g>\n<g text-anchor=\"end\">\n" + labels + "</g>\n";
  const double y_middle = (plot_top + axis_y) / 2;
  const double label_x = margin + font_size;
  // Turning about the text's own anchor keeps it centred on the middle of the axis.
  out += "<text x=\"" + svg_number(label_x) + "\" y=\"" + svg_number(y_middle) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 " + svg_number(label_x) + " " +
         svg_number(y_middle) + ")\">" + xml_text(chart.y_label) + "</text>\n";

  // Level until each point, then up (or down) to it.
  std::string path = "M" + svg_number(x_of(chart.start.x)) + " " + svg_number(y_of(chart.start.y));
  for (const step_point& p : chart.points) {
    // H and V take absolute coordinates; points are joined in the order given, and the curve ends
    // at the last one.
    path += "H" + svg_number(x_of(p.x)) + "V" + svg_number(y_of(p.y));
  }
  out += "<path d=\"" + path + "\" stroke=\"#4f81bd\" stroke-width=\"2\" fill=\"none\"/>\n";
  for (size_t k = 0; k < chart.points.size(); ++k) {
    const step_point& p = chart.points[k];
    const double x = x_of(p.x);
    const double y = y_of(p.y);
    // A name moved down keeps a thin line to its point.
    if (baselines[k] > y + baseline_drop + 8 + 0.5) {
      // Runs from the lower edge of the circle, whose radius is 3, to just inside the top of the
      // name's box.
      out += "<line x1=\"" + svg_number(x) + "\" y1=\"" + svg_number(y + 3) + "\" x2=\"" +
             svg_number(x + 3) + "\" y2=\"" + svg_number(baselines[k] - font_size + 2) +
             "\" stroke=\"#999999\"/>\n";
    }
    out += "<circle cx=\"" + svg_number(x) + "\" cy=\"" + svg_number(y) +
           "\" r=\"3\" fill=\"#4f81bd\"/>\n";
    out += "<text x=\"" + svg_number(x + 5) + "\" y=\"" + svg_number(baselines[k]) + "\">" +
           xml_text(p.label) + "</text>\n";
  }
  return out + svg_end();
}

// Returns 0, or 1 once the failure has been reported.
int32_t write_step_chart(const std::string& file_name, const step_chart& chart) {
  return write_text_file(file_name, step_chart_svg(chart));
}
