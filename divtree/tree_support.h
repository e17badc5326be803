// The support of the clusters of a tree over replicates of its set: the
// share of the replicates whose best-path tree holds the same cluster (the
// same set of leaves), and its report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exact_values.h"  // element_subset
#include "matrix_file.h"
#include "result_tables.h"

// The cluster each row of a path makes: the leaves under its join, the
// representative's cluster and the link's. REQUIRES: element indices
// below 1,024.
std::vector<element_subset> path_clusters(const path_table& path);

// Per cluster of `clusters`, the number of the replicates' cluster lists
// that hold it.
std::vector<size_t> cluster_counts(const std::vector<element_subset>& clusters,
                                   const std::vector<std::vector<element_subset>>& replicates);

// A support in percent as a label of the tree's joins: the whole percent
// nearest, "50", "100".
std::string support_label(size_t count, size_t replicates);

constexpr const char* tree_replicates_name = "divtree_replicates.txt";

// The report: one row per join of `path`, from the first step on, with its
// height, its support in percent, the replicates that hold its cluster and
// its leaves by name in `leaves` order. Where a time limit or an
// interruption stopped some replicate's search, `proven` is the number of
// replicates whose path is proven best, and a last line says so ("best
// paths proven in 3 of 5 replicates"). Writes it whole, then "The results
// were saved to the file ...". Returns 1 after a message.
int32_t write_support_report(const path_table& path, const std::vector<size_t>& counts,
                             size_t replicates, const std::vector<int32_t>& leaves,
                             const element_names& names,
                             std::optional<size_t> proven = std::nullopt);
