/*
 * Rebuilds the leaf set under each join of a path's tree, then counts by set equality how many
 * replicate trees hold that same set.
 */
#include "cluster_support.h"

#include <cstdio>
#include <unordered_set>

std::vector<element_subset> path_clusters(const path_table& path) {
  const auto rows = static_cast<size_t>(path.count);
  // A path of n elements has n - 1 rows, hence one entry more than rows.
  std::vector<element_subset> cluster_of(rows + 1);  // by element: the cluster it represents
  for (size_t e = 0; e <= rows; ++e) insert(cluster_of[e], static_cast<int32_t>(e));
  std::vector<element_subset> out;
  for (size_t k = 0; k < rows; ++k) {
    const auto a = static_cast<size_t>(path.representative[k]);
    const auto b = static_cast<size_t>(path.link[k]);
    // Needs the rows in path order: links 0 into 1, 2 into 3, 3 into 1 give {0,1}, {2,3},
    // {0,1,2,3}.
    cluster_of[a] |= cluster_of[b];
    out.push_back(cluster_of[a]);
  }
  return out;
}

std::vector<size_t> cluster_counts(const std::vector<element_subset>& clusters,
                                   const std::vector<std::vector<element_subset>>& replicates) {
  std::vector<size_t> counts(clusters.size(), 0);
  for (const std::vector<element_subset>& held : replicates) {
    // As a set, a replicate adds at most one to each count.
    const std::unordered_set<element_subset, set_hasher> in(held.begin(), held.end());
    for (size_t k = 0; k < clusters.size(); ++k) {
      if (in.count(clusters[k]) != 0) ++counts[k];
    }
  }
  return counts;
}

std::string support_label(size_t count, size_t replicates) {
  char text[32];
  // 2 of 3 gives "67".
  std::snprintf(text, sizeof text, "%.0f",
                100.0 * static_cast<double>(count) / static_cast<double>(replicates));
  return text;
}
