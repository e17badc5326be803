// The clusters of a best path's tree and their support over replicates of
// its set: the share of the replicates whose best-path tree holds the same
// cluster (the same set of leaves). Figures alone, for divtree's report
// and the R package.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exact_values.h"  // element_subset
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
