#include "bar_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "svg_text.h"

namespace {

std::vector<std::string> labels(const std::vector<chart_bar>& bars) {
  std::vector<std::string> out;
  for (const chart_bar& bar : bars) out.push_back(bar.label);
  return out;
}

TEST(sort_longest_first, by_length_ties_in_given_order) {
  std::vector<chart_bar> bars = {{"a", 1}, {"b", 5}, {"c", -7}, {"d", 1}, {"e", 5}, {"f", NAN}};
  sort_longest_first(bars);
  EXPECT_EQ(labels(bars), (std::vector<std::string>{"c", "b", "e", "a", "d", "f"}));
}

// The x of the rectangle drawn for each bar and the x of the zero line.
struct drawing {
  std::vector<double> left;
  std::vector<double> width;
  double zero = -1;
};

// The number in `attribute="..."` of the element that starts at `from`.
double attribute(const std::string& svg, size_t from, const std::string& name) {
  const size_t at = svg.find(" " + name + "=\"", from);
  return std::stod(svg.substr(at + name.size() + 3));
}

drawing measure(const std::string& svg) {
  drawing d;
  // Bars are the rectangles 14 high; the zero line is the black line that
  // starts at the top of the rows.
  for (size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) {
    if (attribute(svg, at, "height") != 14) continue;
    d.left.push_back(attribute(svg, at, "x"));
    d.width.push_back(attribute(svg, at, "width"));
  }
  const size_t line = svg.rfind("<line ");
  if (svg.find("stroke=\"black\"", line) != std::string::npos) d.zero = attribute(svg, line, "x1");
  return d;
}

TEST(bar_chart_svg, bars_either_side_of_zero) {
  bar_chart chart;
  chart.title = "Loss";
  chart.value_unit = "%";
  chart.bars = {{"up", 40}, {"down", -10}, {"none", 0}, {"R&D", 20}};
  const std::string svg = bar_chart_svg(chart);
  const drawing d = measure(svg);
  ASSERT_EQ(d.left.size(), 4u);
  ASSERT_GT(d.zero, 0);
  EXPECT_NEAR(d.left[0], d.zero, 0.01);               // a positive bar starts at zero
  EXPECT_NEAR(d.left[1] + d.width[1], d.zero, 0.01);  // a negative one ends there
  EXPECT_NEAR(d.width[0], 4 * d.width[1], 0.05);
  EXPECT_NEAR(d.width[0], 2 * d.width[3], 0.05);
  EXPECT_EQ(d.width[2], 0);
  for (const char* text : {">40.00%</text>", ">-10.00%</text>", ">0.00%</text>", ">R&amp;D</text>",
                           "<title>Loss</title>"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The x of the text element that holds `text`.
double text_x(const std::string& svg, const std::string& text) {
  const size_t at = svg.rfind("<text ", svg.find(">" + text + "</text>"));
  return attribute(svg, at, "x");
}

// The value of a negative bar stands left of it, between the labels and the
// bar; a chart of zeros has an axis of its own, not a division by zero.
TEST(bar_chart_svg, room_for_every_value) {
  bar_chart chart;
  chart.title = "Loss";
  chart.value_unit = "%";
  chart.bars = {{"up", 40}, {"down", -100}};
  std::string svg = bar_chart_svg(chart);
  const double label_end = text_x(svg, "down");  // anchored at its end
  const double value_end = text_x(svg, "-100.00%");
  EXPECT_GT(value_end - text_width("-100.00%", svg_layout::font_size), label_end);
  EXPECT_GT(measure(svg).left[1], value_end);

  chart.bars = {{"a", 0}, {"b", 0}};
  svg = bar_chart_svg(chart);
  for (const char* bad : {"nan", "inf"}) EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
  const drawing d = measure(svg);
  ASSERT_EQ(d.left.size(), 2u);
  EXPECT_EQ(d.width[0], 0);
  EXPECT_NEAR(d.left[0], d.zero, 0.01);
}

TEST(bar_chart_svg, estimates_and_undefined_values) {
  bar_chart chart;
  chart.title = "Loss";
  chart.estimates = true;
  chart.bars = {{"a", NAN}, {"b", -0.001}};
  const std::string svg = bar_chart_svg(chart);
  EXPECT_NE(svg.find("<title>Loss (estimated values)</title>"), std::string::npos);
  EXPECT_NE(svg.find(">undefined</text>"), std::string::npos);
  EXPECT_NE(svg.find(">0.00</text>"), std::string::npos);  // rounded to zero: no sign
  EXPECT_EQ(svg.find("nan"), std::string::npos);
}

// The whiskers of the bars that have an interval: the axis holds both ends,
// each value stands beyond its whisker, a bar without one draws none, and
// the note says what they show.
TEST(bar_chart_svg, whiskers) {
  bar_chart chart;
  chart.title = "Loss";
  chart.whisker_note = "whiskers: 2.5-97.5 %";
  chart.bars = {{"a", 10, 5, 30}, {"b", -4, -8, 2}, {"c", 3}};
  const std::string svg = bar_chart_svg(chart);
  std::vector<std::string> paths;
  for (size_t at = svg.find("<path d=\""); at != std::string::npos;
       at = svg.find("<path ", at + 1)) {
    paths.push_back(svg.substr(at + 9, svg.find('"', at + 9) - at - 9));
  }
  ASSERT_EQ(paths.size(), 2u);
  const drawing d = measure(svg);
  const double unit = d.width[0] / 10;  // the scale of the bars
  // From low to high: a cap, the line, a cap.
  double x0 = 0, y0 = 0, cap = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0;
  ASSERT_EQ(std::sscanf(paths[0].c_str(), "M%lf %lfV%lfM%lf %lfH%lfM%lf %lf", &x0, &y0, &cap, &x1,
                        &y1, &x2, &x3, &y2),
            8)
      << paths[0];
  EXPECT_NEAR(x0, d.zero + 5 * unit, 0.05);
  EXPECT_NEAR(x2, d.zero + 30 * unit, 0.05);
  EXPECT_NEAR(x3, x2, 0.01);
  EXPECT_GT(text_x(svg, "10.00"), x2);  // clear of the whisker, not of the bar
  EXPECT_LT(text_x(svg, "-4.00"), d.zero - 8 * unit + 0.05);
  EXPECT_NE(svg.find(">whiskers: 2.5-97.5 %</text>"), std::string::npos);

  chart.whisker_note.clear();
  for (chart_bar& bar : chart.bars) bar.low = bar.high = NAN;
  const std::string plain = bar_chart_svg(chart);
  EXPECT_EQ(plain.find("<path"), std::string::npos);
  EXPECT_EQ(plain.find("whiskers"), std::string::npos);
}

TEST(write_bar_chart, a_full_disk_is_an_error) {
  bar_chart chart;
  chart.bars = {{"a", 1}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_bar_chart("/dev/full", chart), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/full: No space left on device\n");
}

}  // namespace
