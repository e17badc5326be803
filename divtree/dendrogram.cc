/*
 * Draws a tree as SVG, names on the left and joins further right the higher they are. A first pass
 * over the nodes finds the widest name, the leaf count and the greatest height, which fix the page
 * size and the scale. A second pass places each node and gathers names, branches and join labels
 * in separate strings, which are then wrapped in groups with a style of their own.
 */
#include "dendrogram.h"

#include <algorithm>
#include <cstdio>

#include "matrix_file.h"
#include "report_file.h"
#include "svg_text.h"

std::string dendrogram_svg(const tree_shape& tree, const element_names& names, double total,
                           const std::vector<std::string>& join_labels, const std::string& note) {
  using namespace svg_layout;
  double label_width = 0;
  size_t leaf_count = 0;
  double low = tree.leaf_height;
  double high = low;
  for (const tree_node& node : tree.nodes) {
    // A negative left child marks a leaf, and only leaves have a name to make room for.
    if (node.left < 0) {
      label_width = std::max(label_width, text_width(names.name(node.element), font_size));
      ++leaf_count;
    }
    high = std::max(high, node.height);
  }
  // Without the added unit x_of would divide zero by zero.
  const double axis_high = high > low ? high : low + 1;  // all joins at the leaves
  const double plot_left = margin + label_width + 8;
  const double plot_right = plot_left + plot_width;
  const double rows_bottom = top + row_height * static_cast<double>(leaf_count);
  const double axis_y = rows_bottom + 6;
  const double width = plot_right + margin + 24;  // room for the last tick's label
  // A note gets one extra row below the axis; the same condition guards its text at the end.
  const double height = axis_y + 36 + (note.empty() ? 0 : row_height) + margin;
  // Linear from low to axis_high: with 0 and 4, a height of 1 lands a quarter of plot_width right
  // of plot_left.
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
  std::string supports;
  size_t row = 0;
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const tree_node& node = tree.nodes[i];
    if (node.left < 0) {
      // Leaves sit in the middle of their rows, the first half a row below top.
      y[i] = top + row_height * (static_cast<double>(row++) + 0.5);
      labels += "<text x=\"" + svg_number(plot_left - 6) + "\" y=\"" +
                svg_number(y[i] + baseline_drop) + "\">" + xml_text(names.name(node.element)) +
                "</text>\n";
      continue;
    }
    const auto left = static_cast<size_t>(node.left);
    const auto right = static_cast<size_t>(node.right);
    // Leaves at 0.5 and 1.5 rows join at 1; that join and a leaf at 2.5 rows meet at 1.75.
    y[i] = (y[left] + y[right]) / 2;
    const std::string x = svg_number(x_of(node.height));
    // One bracket: from the left child across to the join's height, along to the right child's
    // row, then back to the right child's own height.
    links += "<path d=\"M" + svg_number(x_of(tree.nodes[left].height)) + " " + svg_number(y[left]) +
             "H" + x + "V" + svg_number(y[right]) + "H" +
             svg_number(x_of(tree.nodes[right].height)) + "\"/>\n";
    // Beside the join, above the branch that leaves it.
    if (!join_labels.empty()) {
      supports += "<text x=\"" + svg_number(x_of(node.height) + 3) + "\" y=\"" +
                  svg_number(y[i] - 3) + "\">" + xml_text(join_labels[i]) + "</text>\n";
    }
  }
  // A negative root leaves the stem out.
  if (tree.root >= 0) {
    // A short stem marks the root.
    const double x = x_of(tree.nodes[static_cast<size_t>(tree.root)].height);
    const double root_y = y[static_cast<size_t>(tree.root)];
    links += "<path d=\"M" + svg_number(x) + " " + svg_number(root_y) + "H" + svg_number(x + 10) +
             "\"/>\n";
  }
  // Anchoring at the end makes the names line up on their right edge, just short of the plot.
  out += "<g text-anchor=\"end\">\n" + labels + "</g>\n";
  out += "<g fill=\"none\" stroke=\"#1f4e79\" stroke-width=\"1.5\">\n" + links + "</g>\n";
  if (!supports.empty()) {
    out += "<g font-size=\"10\" fill=\"#7f3f00\">\n" + supports + "</g>\n";
  }
  if (!note.empty()) {
    out += "<text x=\"" + svg_number((plot_left + plot_right) / 2) + "\" y=\"" +
           svg_number(axis_y + 36 + row_height / 2 + baseline_drop) + "\" text-anchor=\"middle\">" +
           xml_text(note) + "</text>\n";
  }
  return out + svg_end();
}

int32_t write_dendrogram(const std::string& file_name, const tree_shape& tree,
                         const element_names& names, double total,
                         const std::vector<std::string>& join_labels, const std::string& note) {
  return write_text_file(file_name, dendrogram_svg(tree, names, total, join_labels, note));
}
