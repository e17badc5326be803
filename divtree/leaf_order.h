// The order of the leaves of the tree that an elimination path describes:
// the last pair at the top, each dropped element hung beside the leaf of the
// element that stayed.
#pragma once

#include <vector>

#include "pair_list.h"
#include "result_tables.h"

// Builds the leaf tree of `best` under `root` (`first`: the leaf's element,
// -1 for the empty root; `second`: 0 root, 1 left, 2 right) and fills
// `leaves` with count + 1 elements, left to right.
void build_leaf_order(const path_table& best, pair_node& root, std::vector<int32_t>& leaves);

// The leaves of `best`'s tree, left to right (build_leaf_order's).
std::vector<int32_t> leaf_order(const path_table& best);

// Applies one row (representative a, link b) to the leaves under `node`.
void split_leaves(pair_node& node, int32_t a, int32_t b);

// Stores the leaves under `node` from `position` on; never past the end of
// `leaves`, even for a table that is not a path.
void collect_leaves(const pair_node& node, std::vector<int32_t>& leaves, size_t& position);
