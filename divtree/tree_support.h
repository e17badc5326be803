// The support of the clusters of a tree over replicates of its set: the
// share of the replicates whose best-path tree holds the same cluster (the
// same set of leaves), and its report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cluster_support.h"
#include "matrix_file.h"
#include "result_tables.h"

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
