// The tree an elimination path describes: row k joins the cluster of its
// link to the cluster of its representative at the row's distance, the last
// row joins the last two clusters at the root.
#pragma once

#include <vector>

#include "result_tables.h"

struct tree_node {
  int32_t element = -1;  // a leaf's element; -1 for a join
  double height = 0.0;
  int32_t left = -1;  // children's node indices; -1 for a leaf
  int32_t right = -1;
};

struct tree_shape {
  std::vector<tree_node> nodes;  // the leaves in leaf order, then the joins bottom up
  int32_t root = -1;
  // Where the leaves stand: 0, or the smallest distance when that is
  // negative, so that no branch is negative.
  double leaf_height = 0.0;
};

// The tree of `path` (one row or more), its children ordered so that the
// leaves read left to right as in `leaves`, the path's leaf order (each
// cluster is contiguous in it). REQUIRES: `path` is an elimination path and
// `leaves` holds each of its elements once.
tree_shape build_tree_shape(const path_table& path, const std::vector<int32_t>& leaves);
