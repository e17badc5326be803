#include "tree_shape.h"

#include <gtest/gtest.h>

#include <random>

#include "best_path.h"
#include "leaf_order.h"
#include "newick.h"

namespace {

struct row {
  int32_t representative;
  int32_t link;
  double distance;
};

path_table path_of(const std::vector<row>& rows) {
  path_table path;
  path.count = static_cast<int32_t>(rows.size());
  double total = 0;
  for (const row& r : rows) {
    path.representative.push_back(r.representative);
    path.link.push_back(r.link);
    path.distance.push_back(r.distance);
    path.cumulated.push_back(total += r.distance);
  }
  return path;
}

std::vector<int32_t> leaf_order(const path_table& path) {
  pair_node root;
  std::vector<int32_t> leaves;
  build_leaf_order(path, root, leaves);
  free_pair_tree(root);
  return leaves;
}

element_names names_of(std::vector<std::string> slots) { return element_names{std::move(slots)}; }

TEST(newick_text, small_paths) {
  struct example {
    const char* name;
    std::vector<std::string> names;
    std::vector<row> rows;
    const char* newick;
  };
  // clang-format off
  const example examples[] = {
      {"two elements", {"A", "B"}, {{0, 1, 0.5}}, "(A:0.5,B:0.5);\n"},
      // divtree's three- and four-element examples: leaf orders B A C and B A C D.
      {"three elements", {"A", "B", "C"}, {{1, 0, 1}, {1, 2, 3}}, "((B:1,A:1):2,C:3);\n"},
      {"four elements", {"A", "B", "C", "D"}, {{1, 0, 1}, {3, 2, 2}, {1, 3, 6}},
       "((B:1,A:1):5,(C:2,D:2):4);\n"},
      // All distances equal: the joins above the first stand at the same
      // height, with branches of length zero.
      {"ties", {"e1", "e2", "e3", "e4"}, {{1, 0, 1}, {2, 1, 1}, {2, 3, 1}},
       "((e3:1,(e1:1,e2:1):0):0,e4:1);\n"},
      // The leaves stand at the smallest distance, -3.
      {"negative distances", {"A", "B", "C"}, {{1, 2, -3}, {0, 1, -1}}, "(A:2,(C:0,B:0):2);\n"},
      {"mixed signs", {"A", "B", "C"}, {{1, 2, -0.5}, {0, 1, 2}}, "(A:2.5,(C:0,B:0):2.5);\n"},
      // Differences keep every digit they need to read back.
      {"decimals", {"A", "B", "C"}, {{0, 1, 0.1}, {0, 2, 0.3}},
       "((A:0.1,B:0.1):0.19999999999999998,C:0.3);\n"},
      {"quoted names", {"it's", "a_b", "x(1)"}, {{0, 1, 1}, {0, 2, 2}},
       "(('it''s':1,'a_b':1):1,'x(1)':2);\n"},
  };
  // clang-format on
  for (const example& e : examples) {
    const path_table path = path_of(e.rows);
    const tree_shape tree = build_tree_shape(path, leaf_order(path));
    EXPECT_EQ(newick_text(tree, names_of(e.names)), e.newick) << e.name;
  }
}

// Every node's leaves are one run of the leaf order, read left to right.
TEST(build_tree_shape, clusters_are_contiguous_in_the_leaf_order) {
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t n = 2 + static_cast<int32_t>(random() % 11);
    distance_matrix matrix;
    matrix.dimension = n;
    matrix.values.assign(static_cast<size_t>(n * n), 0.0);
    // Few distinct values, so that ties are common; some negative.
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = i + 1; j < n; ++j) {
        matrix.values[static_cast<size_t>(i * n + j)] = static_cast<double>(random() % 7) - 1.0;
      }
    }
    const pair_list list = build_pair_list(matrix);
    path_table best;
    path_table current;
    alloc_path_table(best, list);
    alloc_path_table(current, list);
    search_best_path(list, best, current, 0);
    const std::vector<int32_t> leaves = leaf_order(best);
    const tree_shape tree = build_tree_shape(best, leaves);

    ASSERT_EQ(tree.nodes.size(), static_cast<size_t>(2 * n - 1));
    // The first and last leaf position under every node, and its leaf count.
    std::vector<size_t> first(tree.nodes.size());
    std::vector<size_t> last(tree.nodes.size());
    std::vector<size_t> count(tree.nodes.size());
    std::vector<int32_t> in_order;
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
      const tree_node& node = tree.nodes[i];
      if (node.left < 0) {
        first[i] = last[i] = in_order.size();
        count[i] = 1;
        in_order.push_back(node.element);
        continue;
      }
      const auto l = static_cast<size_t>(node.left);
      const auto r = static_cast<size_t>(node.right);
      ASSERT_LT(l, i);
      ASSERT_LT(r, i);
      EXPECT_EQ(last[l] + 1, first[r]) << "trial " << trial << " node " << i;
      EXPECT_GE(node.height, tree.nodes[l].height);
      EXPECT_GE(node.height, tree.nodes[r].height);
      first[i] = first[l];
      last[i] = last[r];
      count[i] = count[l] + count[r];
      EXPECT_EQ(last[i] - first[i] + 1, count[i]);
    }
    EXPECT_EQ(in_order, leaves) << "trial " << trial;
    EXPECT_EQ(tree.root, static_cast<int32_t>(tree.nodes.size()) - 1);
    EXPECT_EQ(count[static_cast<size_t>(tree.root)], static_cast<size_t>(n));
  }
}

TEST(shortest_decimal, reads_back_as_the_same_double) {
  // clang-format off
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"}, {1.0, "1"}, {0.5, "0.5"}, {2.153, "2.153"}, {-1.25, "-1.25"},
      {0.1 + 0.2, "0.30000000000000004"}, {1e-5, "0.00001"}, {1.5e-7, "0.00000015"},
      {1e20, "100000000000000000000"}, {123456.789, "123456.789"},
      {5e-324, nullptr}, {1.7976931348623157e308, nullptr},
  };
  // clang-format on
  for (const auto& [value, text] : cases) {
    const std::string shortest = shortest_decimal(value);
    if (text != nullptr) {
      EXPECT_EQ(shortest, text);
    }
    EXPECT_EQ(std::strtod(shortest.c_str(), nullptr), value) << shortest;
    EXPECT_EQ(shortest.find_first_of("eE"), std::string::npos) << shortest;
  }
}

TEST(newick_label, quotes_only_what_needs_it) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"Angus", "Angus"}, {"a&b", "a&b"}, {"\xe9t\xe9", "\xe9t\xe9"}, {"a_b", "'a_b'"},
      {"a b", "'a b'"}, {"it's", "'it''s'"}, {"''", "''''''"}, {"", "''"},
      {"(", "'('"}, {")", "')'"}, {"[x]", "'[x]'"}, {"a:b", "'a:b'"}, {"a;b", "'a;b'"},
      {"a,b", "'a,b'"}, {"a\rb", "'a\rb'"},
  };
  // clang-format on
  for (const auto& [name, label] : cases) EXPECT_EQ(newick_label(name), label) << name;
}

}  // namespace
