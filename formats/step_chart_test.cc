#include "step_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "svg_text.h"

namespace {

// The number in `name="..."` after `from`.
double attribute(const std::string& svg, size_t from, const std::string& name) {
  const size_t at = svg.find(" " + name + "=\"", from);
  return std::stod(svg.substr(at + name.size() + 3));
}

// The path of the line: level to each point, then up or down to it.
TEST(step_chart, levels_then_rises) {
  step_chart chart;
  chart.title = "E, V(S) = 4";
  chart.x_label = "step";
  chart.y_label = "E";
  chart.start = {"", 0, 0};
  chart.points = {{"R&D", 1, 10}, {"b", 2, 10}, {"c", 4, 5}};
  const std::string svg = step_chart_svg(chart);
  const size_t path = svg.find("<path d=\"M");
  ASSERT_NE(path, std::string::npos);
  const std::string d = svg.substr(path + 9, svg.find('"', path + 9) - path - 9);
  // x from 0 to 4 over the plot's width, y from -0.5 to 10.5 over its height.
  std::string kinds;
  for (char c : d) {
    if (c == 'M' || c == 'H' || c == 'V') kinds += c;
  }
  EXPECT_EQ(kinds, "MHVHVHV") << d;
  EXPECT_NE(svg.find(">R&amp;D</text>"), std::string::npos);
  EXPECT_NE(svg.find(">step</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<circle", svg.find("<circle", svg.find("<circle") + 1) + 1),
            svg.rfind("<circle"));
}

// Names of points close together stand one below the other, never on top
// of each other, and the picture grows to hold them.
TEST(step_chart, names_of_close_points_do_not_overlap) {
  step_chart chart;
  chart.title = "E";
  chart.start = {"", 0, 0};
  for (int k = 1; k <= 6; ++k) chart.points.push_back({"a long name", k * 0.01, 1.0});
  chart.points.push_back({"far", 10, 1.0});
  const std::string svg = step_chart_svg(chart);
  std::vector<double> baselines;
  for (size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) {
    baselines.push_back(attribute(svg, svg.find("<text", at), "y"));
  }
  ASSERT_EQ(baselines.size(), 7u);
  baselines.pop_back();
  for (size_t k = 1; k < baselines.size(); ++k) {
    EXPECT_GE(std::fabs(baselines[k] - baselines[k - 1]), svg_layout::font_size) << k;
  }
  const size_t box = svg.find("viewBox=\"");
  const std::string numbers = svg.substr(box + 9, svg.find('"', box + 9) - box - 9);
  const double picture_height = std::stod(numbers.substr(numbers.rfind(' ') + 1));
  for (double y : baselines) EXPECT_LT(y, picture_height);
}

}  // namespace
