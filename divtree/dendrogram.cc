#include "dendrogram.h"

#include <algorithm>
#include <cstdio>

#include "matrix_file.h"
#include "report_file.h"
#include "svg_text.h"

std::string dendrogram_svg(const tree_shape& tree, const element_names& names, double total) {
  using namespace svg_layout;
  double label_width = 0;
  size_t leaf_count = 0;
  double low = tree.leaf_height;
  double high = low;
  for (const tree_node& node : tree.nodes) {
    if (node.left < 0) {
      label_width = std::max(label_width, text_width(names.name(node.element), font_size));
      ++leaf_count;
    }
    high = std::max(high, node.height);
  }
  const double axis_high = high > low ? high : low + 1;  // all joins at the leaves
  const double plot_left = margin + label_width + 8;
  const double plot_right = plot_left + plot_width;
  const double rows_bottom = top + row_height * static_cast<double>(leaf_count);
  const double axis_y = rows_bottom + 6;
  const double width = plot_right + margin + 24;  // room for the last tick's label
  const double height = axis_y + 36 + margin;
  auto x_of = [&](double h) { return plot_left + (h - low) / (axis_high - low) * plot_width; };

  char heading[128];
  std::snprintf(heading, sizeof heading, "Tree of the best path, V(S) = %lf", total);
  std::string out = svg_begin(width, height, heading);
  out += svg_axis(low, axis_high, plot_left, plot_right, axis_y, top, "distance (join height)");

  // Leaves come first, in leaf order; a join stands midway between its
  // children, which come before it.
  std::vector<double> y(tree.nodes.size(), 0.0);
  std::string labels;
  std::string links;
  size_t row = 0;
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const tree_node& node = tree.nodes[i];
    if (node.left < 0) {
      y[i] = top + row_height * (static_cast<double>(row++) + 0.5);
      labels += "<text x=\"" + svg_number(plot_left - 6) + "\" y=\"" +
                svg_number(y[i] + baseline_drop) + "\">" + xml_text(names.name(node.element)) +
                "</text>\n";
      continue;
    }
    const auto left = static_cast<size_t>(node.left);
    const auto right = static_cast<size_t>(node.right);
    y[i] = (y[left] + y[right]) / 2;
    const std::string x = svg_number(x_of(node.height));
    links += "<path d=\"M" + svg_number(x_of(tree.nodes[left].height)) + " " + svg_number(y[left]) +
             "H" + x + "V" + svg_number(y[right]) + "H" +
             svg_number(x_of(tree.nodes[right].height)) + "\"/>\n";
  }
  if (tree.root >= 0) {
    // A short stem marks the root.
    const double x = x_of(tree.nodes[static_cast<size_t>(tree.root)].height);
    const double root_y = y[static_cast<size_t>(tree.root)];
    links += "<path d=\"M" + svg_number(x) + " " + svg_number(root_y) + "H" + svg_number(x + 10) +
             "\"/>\n";
  }
  out += "<g text-anchor=\"end\">\n" + labels + "</g>\n";
  out += "<g fill=\"none\" stroke=\"#1f4e79\" stroke-width=\"1.5\">\n" + links + "</g>\n";
  return out + svg_end();
}

int32_t write_dendrogram(const std::string& file_name, const tree_shape& tree,
                         const element_names& names, double total) {
  return write_text_file(file_name, dendrogram_svg(tree, names, total));
}
