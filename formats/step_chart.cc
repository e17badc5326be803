#include "step_chart.h"

#include <algorithm>
#include <cmath>

#include "report_file.h"
#include "svg_text.h"

namespace {

using namespace svg_layout;

constexpr double plot_height = 320;

// Where the plot stands and how values map onto it: the ranges of the
// values, with a little room above and below, and the plot right of the
// value axis's labels, its names right of it.
struct step_frame {
  double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
  std::vector<double> y_ticks;
  double y_step = 1.0;
  double plot_left = 0, plot_right = 0, plot_top = 0, axis_y = 0, width = 0;

  double x_of(double x) const { return plot_left + (x - x_low) / (x_high - x_low) * plot_width; }
  double y_of(double y) const { return axis_y - (y - y_low) / (y_high - y_low) * plot_height; }
};

step_frame frame_of(const step_chart& chart) {
  step_frame f;
  f.x_low = f.x_high = chart.start.x;
  f.y_low = f.y_high = chart.start.y;
  double label_width = 0;
  for (const step_point& p : chart.points) {
    f.x_low = std::min(f.x_low, p.x);
    f.x_high = std::max(f.x_high, p.x);
    f.y_low = std::min(f.y_low, p.y);
    f.y_high = std::max(f.y_high, p.y);
    label_width = std::max(label_width, text_width(p.label, font_size));
  }
  if (!(f.x_high > f.x_low)) f.x_high = f.x_low + 1;
  if (!(f.y_high > f.y_low)) f.y_high = f.y_low + 1;
  // A little room above and below, so that no point sits on the frame.
  const double room = (f.y_high - f.y_low) / 20;
  f.y_low -= room;
  f.y_high += room;
  f.y_ticks = axis_ticks(f.y_low, f.y_high);
  f.y_step = f.y_ticks.size() >= 2 ? f.y_ticks[1] - f.y_ticks[0] : 1.0;
  double tick_width = 0;
  for (double tick : f.y_ticks) {
    tick_width = std::max(tick_width, text_width(tick_label(tick, f.y_step), font_size));
  }
  // The vertical axis's label stands turned left of its tick labels.
  f.plot_left = margin + font_size + 8 + tick_width + 8;
  f.plot_right = f.plot_left + plot_width;
  f.plot_top = top + 8;
  f.axis_y = f.plot_top + plot_height;
  f.width = f.plot_right + 6 + label_width + margin;
  return f;
}

// The baselines of the points' names. Each name stands below and right of
// its point, under the level that follows it, where a line that rises
// never passes. From the last point back, a name that would overlap one
// placed already moves a row down. `lowest` is the bottom of the lowest
// name, or of the axis's labels where no name stands below them.
std::vector<double> name_baselines(const step_chart& chart, const step_frame& f, double& lowest) {
  struct box {
    double left, right, top, bottom;
  };
  std::vector<box> placed;
  std::vector<double> baselines(chart.points.size());
  for (size_t k = chart.points.size(); k-- > 0;) {
    const step_point& p = chart.points[k];
    const double left = f.x_of(p.x) + 5;
    const double right = left + text_width(p.label, font_size);
    double baseline = f.y_of(p.y) + baseline_drop + 8;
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
  lowest = f.axis_y + 36;
  for (const box& b : placed) lowest = std::max(lowest, b.bottom);
  return baselines;
}

// The vertical axis: its line, a light grid line and a tick at each of
// its values with the value's label, and its label turned beside them.
std::string value_axis_svg(const step_chart& chart, const step_frame& f) {
  std::string out = "<g stroke=\"black\" stroke-width=\"1\">\n<line x1=\"" +
                    svg_number(f.plot_left) + "\" y1=\"" + svg_number(f.plot_top) + "\" x2=\"" +
                    svg_number(f.plot_left) + "\" y2=\"" + svg_number(f.axis_y) + "\"/>\n";
  std::string labels;
  for (double tick : f.y_ticks) {
    const std::string ys = svg_number(f.y_of(tick));
    out += "<line x1=\"" + svg_number(f.plot_left) + "\" y1=\"" + ys + "\" x2=\"" +
           svg_number(f.plot_right) + "\" y2=\"" + ys + "\" stroke=\"#dddddd\"/>\n";
    out += "<line x1=\"" + svg_number(f.plot_left - 5) + "\" y1=\"" + ys + "\" x2=\"" +
           svg_number(f.plot_left) + "\" y2=\"" + ys + "\"/>\n";
    labels += "<text x=\"" + svg_number(f.plot_left - 8) + "\" y=\"" +
              svg_number(f.y_of(tick) + baseline_drop) + "\">" + tick_label(tick, f.y_step) +
              "</text>\n";
  }
  out += "</g>\n<g text-anchor=\"end\">\n" + labels + "</g>\n";
  const double y_middle = (f.plot_top + f.axis_y) / 2;
  const double label_x = margin + font_size;
  out += "<text x=\"" + svg_number(label_x) + "\" y=\"" + svg_number(y_middle) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 " + svg_number(label_x) + " " +
         svg_number(y_middle) + ")\">" + xml_text(chart.y_label) + "</text>\n";
  return out;
}

// The line, level until each point, then up (or down) to it; each point a
// dot with its name at its baseline.
std::string step_line_svg(const step_chart& chart, const step_frame& f,
                          const std::vector<double>& baselines) {
  std::string path =
      "M" + svg_number(f.x_of(chart.start.x)) + " " + svg_number(f.y_of(chart.start.y));
  for (const step_point& p : chart.points) {
    path += "H" + svg_number(f.x_of(p.x)) + "V" + svg_number(f.y_of(p.y));
  }
  std::string out =
      "<path d=\"" + path + "\" stroke=\"#4f81bd\" stroke-width=\"2\" fill=\"none\"/>\n";
  if (chart.points.empty()) {
    out += "<circle cx=\"" + svg_number(f.x_of(chart.start.x)) + "\" cy=\"" +
           svg_number(f.y_of(chart.start.y)) + "\" r=\"3\" fill=\"#4f81bd\"/>\n";
  }
  if (!chart.note.empty()) {
    out += "<text x=\"" + svg_number((f.plot_left + f.plot_right) / 2) + "\" y=\"" +
           svg_number(f.plot_top + font_size + 8) + "\" text-anchor=\"middle\">" +
           xml_text(chart.note) + "</text>\n";
  }
  for (size_t k = 0; k < chart.points.size(); ++k) {
    const step_point& p = chart.points[k];
    const double x = f.x_of(p.x);
    const double y = f.y_of(p.y);
    // A name moved down keeps a thin line to its point.
    if (baselines[k] > y + baseline_drop + 8 + 0.5) {
      out += "<line x1=\"" + svg_number(x) + "\" y1=\"" + svg_number(y + 3) + "\" x2=\"" +
             svg_number(x + 3) + "\" y2=\"" + svg_number(baselines[k] - font_size + 2) +
             "\" stroke=\"#999999\"/>\n";
    }
    out += "<circle cx=\"" + svg_number(x) + "\" cy=\"" + svg_number(y) +
           "\" r=\"3\" fill=\"#4f81bd\"/>\n";
    out += "<text x=\"" + svg_number(x + 5) + "\" y=\"" + svg_number(baselines[k]) + "\">" +
           xml_text(p.label) + "</text>\n";
  }
  return out;
}

}  // namespace

std::string step_chart_svg(const step_chart& chart) {
  const step_frame f = frame_of(chart);
  double lowest = 0;
  const std::vector<double> baselines = name_baselines(chart, f, lowest);
  // Names pushed down far enough stand below the axis: the picture grows.
  const double height = lowest + margin;
  std::string out = svg_begin(f.width, height, chart.title);
  out +=
      svg_axis(f.x_low, f.x_high, f.plot_left, f.plot_right, f.axis_y, f.plot_top, chart.x_label);
  out += value_axis_svg(chart, f);
  out += step_line_svg(chart, f, baselines);
  return out + svg_end();
}

// Returns 0, or 1 once the failure has been reported.
int32_t write_step_chart(const std::string& file_name, const step_chart& chart) {
  return write_text_file(file_name, step_chart_svg(chart));
}
