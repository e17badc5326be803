/*
 * Checks the steps behind a support figure: a path becomes one cluster per join, each cluster is
 * counted over the replicates, and a count becomes a percent label. Clusters are written out by
 * hand as sets of element indices.
 */
#include "tree_support.h"

#include <gtest/gtest.h>

#include "best_path.h"
#include "result_tables.h"

namespace {

// Only the links matter here, so distances and totals are filler. The filler is sized from
// `p.representative`, because the parameter has been moved from by then.
path_table path_of(std::vector<int32_t> representative, std::vector<int32_t> link) {
  path_table p;
  p.count = static_cast<int32_t>(representative.size());
  p.representative = std::move(representative);
  p.link = std::move(link);
  p.distance.assign(p.representative.size(), 1.0);
  p.cumulated.assign(p.representative.size(), 1.0);
  return p;
}

element_subset bits(std::initializer_list<int32_t> elements) {
  element_subset s;
  for (const int32_t e : elements) insert(s, e);
  return s;
}

TEST(path_clusters, each_join_holds_the_leaves_below_it) {
  // Drop 0 beside 1, 3 beside 2, then 1 beside 2: {0,1}, {2,3}, all four.
  EXPECT_EQ(path_clusters(path_of({1, 2, 2}, {0, 3, 1})),
            (std::vector<element_subset>{bits({0, 1}), bits({2, 3}), bits({0, 1, 2, 3})}));
  // A chain: {0,1}, {0,1,2}, all four.
  EXPECT_EQ(path_clusters(path_of({1, 2, 3}, {0, 1, 2})),
            (std::vector<element_subset>{bits({0, 1}), bits({0, 1, 2}), bits({0, 1, 2, 3})}));
}

TEST(cluster_counts, a_cluster_counts_in_each_replicate_that_holds_it) {
  const std::vector<element_subset> main = {bits({0, 1}), bits({2, 3}), bits({0, 1, 2, 3})};
  struct count_case {
    const char* what;
    std::vector<std::vector<element_subset>> replicates;
    std::vector<size_t> counts;
  };
  const std::vector<element_subset> same = main;
  const std::vector<element_subset> chain = {bits({0, 1}), bits({0, 1, 2}), bits({0, 1, 2, 3})};
  const std::vector<element_subset> other = {bits({1, 2}), bits({0, 3}), bits({0, 1, 2, 3})};
  // `chain` shares {0,1} and the whole set with `main` but not {2,3}, which therefore counts 1 of
  // 2. `other` shares the whole set alone.
  const count_case cases[] = {
      {"identical replicates: every support full", {same, same}, {2, 2, 2}},
      {"a cluster in half of them", {same, chain}, {2, 1, 2}},
      {"none but the whole set", {other, other, other}, {0, 0, 3}},
  };
  // Past the first word: clusters of elements far apart.
  const std::vector<element_subset> wide = {bits({900, 1000}), bits({63, 64, 900, 1000})};
  // Only an equal set counts: {64,1000} lies inside the second cluster yet adds nothing, so the
  // counts are 2 and 1.
  EXPECT_EQ(cluster_counts(wide, {wide, {bits({900, 1000})}, {bits({64, 1000})}}),
            (std::vector<size_t>{2, 1}));
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cluster_counts(main, c.replicates), c.counts);
  }
}

// 2 of 3 is 66.67 percent, which tells rounding (67) from truncation (66).
TEST(support_label, the_nearest_whole_percent) {
  EXPECT_EQ(support_label(2, 2), "100");
  EXPECT_EQ(support_label(1, 2), "50");
  EXPECT_EQ(support_label(0, 7), "0");
  EXPECT_EQ(support_label(2, 3), "67");
}

}  // namespace
