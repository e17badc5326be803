/*
 * Grows a binary tree from the rows of a path table and reads its leaves from left to right. Each
 * row walks the whole tree and turns matching leaves into inner nodes; a final walk collects the
 * elements.
 */
#include "leaf_order.h"

#include "pair_list.h"
#include "result_tables.h"

namespace {

constexpr int32_t root_tag = 0;
constexpr int32_t left_tag = 1;
constexpr int32_t right_tag = 2;

// Makes the leaf an inner node; its own element and tag stay behind but are no longer read.
void split_leaf(pair_node& leaf, int32_t left_element, int32_t left_side_tag, int32_t right_element,
                int32_t right_side_tag) {
  leaf.left = std::make_unique<pair_node>(make_pair_node(left_element, left_side_tag, 0.0));
  leaf.right = std::make_unique<pair_node>(make_pair_node(right_element, right_side_tag, 0.0));
}

}  // namespace

void build_leaf_order(const path_table& best, pair_node& root, std::vector<int32_t>& leaves) {
  root = make_pair_node(-1, root_tag, 0.0);
  // Runs from the last row back, so an earlier row finds its element already placed as a leaf.
  for (int32_t k = best.count - 1; k >= 0; --k) {
    const auto row = static_cast<size_t>(k);
    split_leaves(root, best.representative[row], best.link[row]);
  }
  leaves.assign(static_cast<size_t>(best.count) + 1, 0);
  size_t position = 0;
  collect_leaves(root, leaves, position);
}

void split_leaves(pair_node& node, int32_t a, int32_t b) {
  if (node.left) split_leaves(*node.left, a, b);
  if (!node.left && !node.right) {
    // The element already in the leaf keeps its side; the other one goes to
    // the inner side, next to it.
    const int32_t e = node.first;
    const int32_t t = node.second;
    // Only the unsplit root holds -1, so the first row applied always lands here.
    if (e == -1) {
      split_leaf(node, a, left_tag, b, right_tag);
    } else if (e == a && t == left_tag) {
      split_leaf(node, a, left_tag, b, right_tag);
    } else if (e == a && t == right_tag) {
      // With a = 3 on the right and b = 2, the leaf becomes 2, 3.
      split_leaf(node, b, left_tag, a, right_tag);
    } else if (e == b && t == left_tag) {
      split_leaf(node, b, left_tag, a, right_tag);
    } else if (e == b && t == right_tag) {
      split_leaf(node, a, left_tag, b, right_tag);
    }
    // Without this return, the walk would enter the new right child and split it again for the
    // same row.
    return;
  }
  if (node.right) split_leaves(*node.right, a, b);
}

void collect_leaves(const pair_node& node, std::vector<int32_t>& leaves, size_t& position) {
  if (node.left) collect_leaves(*node.left, leaves, position);
  if (!node.left && !node.right) {
    // Three rows of (0, 0) double the leaves to eight, but only four slots exist.
    if (position < leaves.size()) leaves[position] = node.first;
    ++position;
  }
  if (node.right) collect_leaves(*node.right, leaves, position);
}

std::vector<int32_t> leaf_order(const path_table& best) {
  pair_node root;
  std::vector<int32_t> leaves;
  build_leaf_order(best, root, leaves);
  free_pair_tree(root);
  return leaves;
}
