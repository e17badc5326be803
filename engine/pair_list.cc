// The sorted pair list and the lists derived from it.
#include "pair_list.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "sorted_pairs.h"

pair_node make_pair_node(int32_t first, int32_t second, double distance) {
  pair_node node;
  node.first = first;
  node.second = second;
  node.distance = distance;
  return node;
}

void free_pair_tree(pair_node& root) {
  // Unlink nodes onto an explicit stack so no destructor recurses deeply.
  std::vector<std::unique_ptr<pair_node>> pending;
  if (root.left) pending.push_back(std::move(root.left));
  if (root.right) pending.push_back(std::move(root.right));
  while (!pending.empty()) {
    std::unique_ptr<pair_node> node = std::move(pending.back());
    pending.pop_back();
    if (node->left) pending.push_back(std::move(node->left));
    if (node->right) pending.push_back(std::move(node->right));
  }
}

int64_t element_count(int64_t pair_count) {
  const double root = std::sqrt(8.0 * static_cast<double>(pair_count) + 1.0);
  return (static_cast<int64_t>(root) + 1) / 2;
}

void alloc_pair_list(pair_list& list, int64_t count) {
  const auto size = static_cast<size_t>(count);
  list.count = count;
  list.first.assign(size, 0);
  list.second.assign(size, 0);
  list.distance.assign(size, 0.0);
}

pair_list build_pair_list(const distance_matrix& matrix) {
  const int32_t n = matrix.dimension;
  const int64_t count = static_cast<int64_t>(n) * (n - 1) / 2;
  if (count > static_cast<int64_t>(UINT32_MAX)) throw std::length_error("too many pairs");
  pair_list list;
  alloc_pair_list(list, count);

  // Pair k of the row-major sequence, and the index where row i starts.
  std::vector<double> value(static_cast<size_t>(count));
  std::vector<int64_t> row_start(static_cast<size_t>(n), 0);
  size_t k = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    row_start[static_cast<size_t>(i)] = static_cast<int64_t>(k);
    for (int32_t j = i + 1; j < n; ++j) value[k++] = matrix.at(i, j);
  }
  row_start[static_cast<size_t>(n - 1)] = count;

  // By distance, equal distances in row-major order: the order of a stable
  // sort, and of an in-order walk of a tree that sends equal keys right.
  // With the position as the second key every key is distinct, so an
  // in-place sort gives that order without a merge buffer.
  std::vector<uint32_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&value](uint32_t a, uint32_t b) {
    return value[a] < value[b] || (!(value[b] < value[a]) && a < b);
  });
  for (size_t p = 0; p < order.size(); ++p) {
    const auto position = static_cast<int64_t>(order[p]);
    const auto row = std::upper_bound(row_start.begin(), row_start.end(), position) - 1;
    const auto i = static_cast<int32_t>(row - row_start.begin());
    list.first[p] = i;
    list.second[p] = i + 1 + static_cast<int32_t>(position - *row);
    list.distance[p] = value[order[p]];
  }
  return list;
}

void free_pair_list(pair_list& list) {
  list.first = std::vector<int32_t>();
  list.second = std::vector<int32_t>();
  list.distance = std::vector<double>();
  list.count = 0;
}

pair_list drop_members(const pair_list& list, const std::vector<int32_t>& members) {
  const int64_t n = element_count(list.count);
  const auto size = static_cast<int64_t>(members.size());
  const int64_t r = std::max<int64_t>(n - size, 0);  // more members than the set leaves none
  pair_list kept;
  alloc_pair_list(kept, (r * r - r) / 2);

  // One flag per element instead of a scan of the members for every pair.
  int32_t largest = -1;
  for (const int32_t member : members) largest = std::max(largest, member);
  std::vector<uint8_t> dropped(static_cast<size_t>(largest + 1), 0);
  for (const int32_t member : members) {
    if (member >= 0) dropped[static_cast<size_t>(member)] = 1;
  }
  const auto is_dropped = [&dropped](int32_t e) {
    return static_cast<size_t>(e) < dropped.size() && dropped[static_cast<size_t>(e)] != 0;
  };

  size_t next = 0;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    if (is_dropped(list.first[k]) || is_dropped(list.second[k])) continue;
    // Members that were not distinct elements of the set: keep the size promised.
    if (next == kept.first.size()) break;
    kept.first[next] = list.first[k];
    kept.second[next] = list.second[k];
    kept.distance[next] = list.distance[k];
    ++next;
  }
  return kept;
}

pair_list drop_element(const pair_list& list, int32_t x) { return drop_members(list, {x}); }

void free_matrix(distance_matrix& matrix) {
  matrix.values = std::vector<double>();
  matrix.dimension = 0;
}

void throw_incomplete_pairs() { throw std::invalid_argument("pair list is not complete"); }
