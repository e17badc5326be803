// A step line in SVG: a value that changes at named points along an axis,
// level between them, e.g. what is kept after each step of an order
// against what the steps cost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct step_point {
  std::string label;  // bytes as read from a file; made UTF-8 when drawn
  double x = 0.0;
  double y = 0.0;
};

struct step_chart {
  std::string title;               // ASCII or UTF-8
  std::string x_label;             // under the horizontal axis
  std::string y_label;             // beside the vertical axis
  step_point start;                // where the line begins, unlabelled
  std::vector<step_point> points;  // in the order of x, each named beside it
  // ASCII or UTF-8, said in the plot's body above the start: why there is
  // no point, where there is none. The start is then drawn as a dot.
  std::string note;
};

// The whole document.
std::string step_chart_svg(const step_chart& chart);

// Writes the document to `file_name`, replacing an earlier file. Returns 1
// after reporting an open or write error.
int32_t write_step_chart(const std::string& file_name, const step_chart& chart);
