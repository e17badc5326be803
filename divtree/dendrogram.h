// The tree of the best path drawn as a dendrogram in SVG: one leaf a row
// with its name, the distance on a labelled axis, rectangular links at the
// join heights and V(S) in the title.
#pragma once

#include <string>
#include <vector>

#include "matrix_file.h"
#include "tree_shape.h"

// With `join_labels` (one per node, in the tree's order), each join shows
// its own beside it, and `note` stands under the axis.
std::string dendrogram_svg(const tree_shape& tree, const element_names& names, double total,
                           const std::vector<std::string>& join_labels = {},
                           const std::string& note = "");

// Writes the drawing to `file_name`, replacing an earlier file. Returns 1
// after reporting an open or write error.
int32_t write_dendrogram(const std::string& file_name, const tree_shape& tree,
                         const element_names& names, double total,
                         const std::vector<std::string>& join_labels = {},
                         const std::string& note = "");
