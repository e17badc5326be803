#include "tree_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "best_path.h"
#include "leaf_order.h"
#include "matrix_file.h"
#include "newick.h"
#include "pair_list.h"
#include "result_tables.h"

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
      // A length is the difference of the heights to 15 digits, without the
      // noise of the difference of the doubles (0.19999999999999998,
      // 0.8879999999999999, 2.700000000000001).
      {"decimals", {"A", "B", "C"}, {{0, 1, 0.1}, {0, 2, 0.3}}, "((A:0.1,B:0.1):0.2,C:0.3);\n"},
      {"three decimals", {"A", "B", "C", "D"}, {{0, 1, 0.05}, {2, 3, 5.302}, {0, 2, 8.002}},
       "((A:0.05,B:0.05):7.952,(D:5.302,C:5.302):2.7);\n"},
      {"three decimals, a chain", {"A", "B", "C", "D"}, {{0, 1, 0.05}, {0, 2, 0.938}, {0, 3, 1.265}},
       "(((A:0.05,B:0.05):0.888,C:0.938):0.327,D:1.265);\n"},
      {"negative, three decimals", {"A", "B", "C"}, {{1, 2, -0.377}, {0, 1, 1.265}},
       "(A:1.642,(C:0,B:0):1.642);\n"},
      {"all zero", {"A", "B", "C"}, {{0, 1, 0.0}, {0, 2, -0.0}}, "((A:0,B:0):0,C:0);\n"},
      // Heights of -0: no length is written "-0".
      {"negative zeros", {"A", "B", "C"}, {{0, 1, -0.0}, {0, 2, -0.0}}, "((A:0,B:0):0,C:0);\n"},
      // Heights of magnitudes far apart: a length keeps 15 digits, and the
      // heights below it what is left, 15 digits of the root's.
      {"fifteen digits", {"A", "B", "C"}, {{0, 1, 0.123456789012345}, {0, 2, 123456.789012345}},
       "((A:0.123456789,B:0.123456789):123456.665555556,C:123456.789012345);\n"},
      {"beyond fifteen digits", {"A", "B", "C"}, {{0, 1, 1e-20}, {0, 2, 1}},
       "((A:0,B:0):1,C:1);\n"},
      // No exponent, whatever the magnitude.
      {"large", {"A", "B", "C"}, {{0, 1, 1e20}, {0, 2, 3e20}},
       "((A:100000000000000000000,B:100000000000000000000):200000000000000000000,"
       "C:300000000000000000000);\n"},
      {"small", {"A", "B", "C"}, {{0, 1, 1.5e-7}, {0, 2, 1e-5}},
       "((A:0.00000015,B:0.00000015):0.00000985,C:0.00001);\n"},
      {"quoted names", {"it's", "a_b", "x(1)"}, {{0, 1, 1}, {0, 2, 2}},
       "(('it''s':1,'a_b':1):1,'x(1)':2);\n"},
      {"names with blanks", {"Red Poll", "Red Poll", "C"}, {{1, 0, 1}, {1, 2, 3}},
       "(('Red Poll.2':1,'Red Poll':1):2,C:3);\n"},
      // A repeated name's suffix, quoted with it; Latin-1 written in UTF-8.
      {"repeated names", {"a_b", "a_b", "\xe9"}, {{1, 0, 1}, {1, 2, 3}},
       "(('a_b.2':1,'a_b':1):2,\xc3\xa9:3);\n"},
  };
  // clang-format on
  for (const example& e : examples) {
    const path_table path = path_of(e.rows);
    const tree_shape tree = build_tree_shape(path, leaf_order(path));
    EXPECT_EQ(newick_text(tree, names_of(e.names)), e.newick) << e.name;
  }
}

// A length of at most three decimals as a whole number of thousandths.
int64_t thousandths(const std::string& length) {
  const size_t point = length.find('.');
  std::string fraction = point == std::string::npos ? "" : length.substr(point + 1);
  EXPECT_LE(fraction.size(), 3u) << length;
  fraction.resize(3, '0');
  return std::stoll(length.substr(0, point) + fraction);
}

// The depth of every leaf under the node of a Newick text that starts at
// `at`, in thousandths: the sum of the lengths on its way, as a reader adds
// them. `at` moves past the node, not past its length.
std::vector<int64_t> leaf_depths(const std::string& text, size_t& at) {
  if (text[at] != '(') {
    at = text.find_first_of(":,);", at);
    return {0};
  }
  std::vector<int64_t> depths;
  for (const char end : {',', ')'}) {
    ++at;  // past '(' or ','
    const std::vector<int64_t> below = leaf_depths(text, at);
    EXPECT_EQ(text[at], ':') << text;
    const size_t stop = text.find_first_of(",)", at);
    const int64_t length = thousandths(text.substr(at + 1, stop - at - 1));
    EXPECT_GE(length, 0) << text;
    for (const int64_t depth : below) depths.push_back(depth + length);
    at = stop;
    EXPECT_EQ(text[at], end) << text;
  }
  ++at;
  return depths;
}

// A random n-element matrix, each distance above the diagonal drawn by
// `draw`, and the best path's leaf order and tree.
struct searched_tree {
  std::vector<int32_t> leaves;
  tree_shape tree;
};
template <class Draw>
searched_tree random_tree(int32_t n, Draw draw) {
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(static_cast<size_t>(n * n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) matrix.values[static_cast<size_t>(i * n + j)] = draw();
  }
  const pair_list list = build_pair_list(matrix);
  path_table best;
  path_table current;
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  search_best_path(list, best, current, 0);
  searched_tree searched;
  searched.leaves = leaf_order(best);
  searched.tree = build_tree_shape(best, searched.leaves);
  return searched;
}

// Distances of three decimals: every length has three at most, and each
// leaf lies as far below the root as the heights say, to the last digit.
TEST(newick_text, lengths_of_three_decimals_add_up_exactly) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t n = 2 + static_cast<int32_t>(random() % 11);
    const tree_shape tree = random_tree(n, [&] {
                              return (static_cast<int32_t>(random() % 40001) - 20000) / 1000.0;
                            }).tree;
    std::vector<std::string> slots;
    for (int32_t e = 0; e < n; ++e) slots.push_back("e" + std::to_string(e + 1));
    const std::string text = newick_text(tree, names_of(slots));

    size_t at = 0;
    const std::vector<int64_t> depths = leaf_depths(text, at);
    EXPECT_EQ(text.substr(at), ";\n");
    const double root = tree.nodes[static_cast<size_t>(tree.root)].height;
    const int64_t expected = std::llround(root * 1000) - std::llround(tree.leaf_height * 1000);
    ASSERT_EQ(depths.size(), static_cast<size_t>(n)) << text;
    for (const int64_t depth : depths)
      EXPECT_EQ(depth, expected) << "trial " << trial << " " << text;
  }
}

// Every node's leaves are one run of the leaf order, read left to right.
TEST(build_tree_shape, clusters_are_contiguous_in_the_leaf_order) {
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t n = 2 + static_cast<int32_t>(random() % 11);
    // Few distinct values, so that ties are common; some negative.
    const auto [leaves, tree] =
        random_tree(n, [&] { return static_cast<double>(random() % 7) - 1.0; });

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

TEST(tree_labels, utf8_and_unique) {
  struct example {
    std::vector<std::string> names;
    std::vector<std::string> labels;
    const char* renamed;
  };
  // clang-format off
  const example examples[] = {
      {{"A", "B"}, {"A", "B"}, ""},
      {{"X", "X", "X"}, {"X", "X.2", "X.3"}, "X.2, X.3"},
      {{"X", "X", "X.2"}, {"X", "X.3", "X.2"}, "X.3"},          // X.2 is taken
      {{"X.2", "X", "X"}, {"X.2", "X", "X.3"}, "X.3"},
      {{"X", "X.2", "X", "X.2"}, {"X", "X.2", "X.3", "X.2.2"}, "X.3, X.2.2"},
      {{"X", "Y", "X", "Y"}, {"X", "Y", "X.2", "Y.2"}, "X.2, Y.2"},
      // Latin-1 made UTF-8, as in the drawings: then one name with the UTF-8 one.
      {{"Mont\xe9", "Mont\xc3\xa9"}, {"Mont\xc3\xa9", "Mont\xc3\xa9.2"}, "Mont\xc3\xa9.2"},
      {{"a\x01", "a\x02"}, {"a\xef\xbf\xbd", "a\xef\xbf\xbd.2"}, "a\xef\xbf\xbd.2"},
      // The console's list quotes a label with a blank, as the reports do.
      {{"Red Poll", "Red Poll", "X", "X"}, {"Red Poll", "Red Poll.2", "X", "X.2"},
       "\"Red Poll.2\", X.2"},
  };
  // clang-format on
  for (const example& e : examples) {
    EXPECT_EQ(tree_labels(names_of(e.names)), e.labels) << e.renamed;
    EXPECT_EQ(renamed_labels(names_of(e.names)), e.renamed);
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
