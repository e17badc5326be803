/*
 * Turns an elimination path into a flat node array in one pass: the leaves first, in leaf order,
 * then one join per row, so children have lower indices than their parent.
 */
#include "tree_shape.h"

#include <algorithm>

#include "result_tables.h"

tree_shape build_tree_shape(const path_table& path, const std::vector<int32_t>& leaves) {
  tree_shape tree;
  const auto rows = static_cast<size_t>(path.count);
  tree.leaf_height = 0.0;
  for (size_t k = 0; k < rows; ++k) tree.leaf_height = std::min(tree.leaf_height, path.distance[k]);

  int32_t largest = 0;
  for (const int32_t e : leaves) largest = std::max(largest, e);
  // The node of the cluster each element represents, and the leftmost leaf
  // position under every node.
  std::vector<int32_t> cluster(static_cast<size_t>(largest) + 1, -1);
  std::vector<size_t> first_position;
  for (size_t p = 0; p < leaves.size(); ++p) {
    cluster[static_cast<size_t>(leaves[p])] = static_cast<int32_t>(tree.nodes.size());
    tree.nodes.push_back({leaves[p], tree.leaf_height, -1, -1});
    first_position.push_back(p);
  }
  for (size_t k = 0; k < rows; ++k) {
    int32_t a = cluster[static_cast<size_t>(path.representative[k])];
    int32_t b = cluster[static_cast<size_t>(path.link[k])];
    // The cluster further left becomes the left child. With leaves 0, 2, 1 and row {1, 2}, element
    // 2 stands before element 1, so they swap.
    if (first_position[static_cast<size_t>(b)] < first_position[static_cast<size_t>(a)]) {
      std::swap(a, b);
    }
    const auto joined = static_cast<int32_t>(tree.nodes.size());
    tree.nodes.push_back({-1, path.distance[k], a, b});
    first_position.push_back(first_position[static_cast<size_t>(a)]);
    // The link's entry goes stale here, so no later row may name that element.
    cluster[static_cast<size_t>(path.representative[k])] = joined;
    tree.root = joined;
  }
  return tree;
}
