// The bounds and their proofs. Throughout, V is the value the recursion
// computes, V(T) = fl(max(V(T-i), V(T-j)) + d) for the closest pair i, j of
// T, and fl(x + d) never decreases as x grows (rounding to nearest is
// monotone), so a bound of each child gives a bound of the parent by the
// same addition.
#include "path_bounds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "portable.h"

namespace {

// Of each byte, how many of its bits lie below each of its eight places.
struct byte_ranks {
  uint8_t below[256][8] = {};
  constexpr byte_ranks() {
    for (int byte = 0; byte < 256; ++byte) {
      for (int p = 1; p < 8; ++p) {
        below[byte][p] = static_cast<uint8_t>(below[byte][p - 1] + (byte >> (p - 1) & 1));
      }
    }
  }
};
constexpr byte_ranks ranks_in_byte;

}  // namespace

template <class Set>
basic_path_bounds<Set>::basic_path_bounds(const pair_list& list)
    : full_set_(elements_in<Set>(list)), matrix_(side * side, 0.0) {
  const auto count = static_cast<size_t>(list.count);
  if (count > side * (side - 1) / 2) {
    throw std::invalid_argument("more pairs than the set's width has");
  }
  // The search always prunes a wide set: -0.0 is taken as the 0 it equals.
  pairs_ = sorted_pairs<Set>(list, !masked);
  for (size_t k = 0; k < count; ++k) {
    const int32_t a = pairs_.first(k);
    const int32_t b = pairs_.second(k);
    const double d = pairs_.distance(k);
    matrix_[static_cast<size_t>(a) * side + static_cast<size_t>(b)] = d;
    matrix_[static_cast<size_t>(b) * side + static_cast<size_t>(a)] = d;
    if (d == 0.0 && std::signbit(d)) negative_zero_ = true;
    if (d < 0.0) negative_ = true;
    largest_magnitude_ = std::max(largest_magnitude_, std::fabs(d));
  }

  // Average linkage: the two clusters whose pairs are closest on average
  // are joined first. Under noise it follows a tree far better than the
  // farthest pairs do (complete linkage), and the bounds are only as tight
  // as the hierarchy is near the order in which the recursion takes the
  // elements: about three times fewer subsets expanded on random trees
  // with noise at 40 to 44 elements, the diameter sequence no worse.
  std::vector<Set> cluster;
  for_each_element(full_set_, [&](int32_t e) { cluster.push_back(single<Set>(e)); });
  const size_t m = cluster.size();
  std::vector<double> linkage(m * m, 0.0);
  std::vector<int32_t> first(m);
  std::vector<double> size(m, 1.0);
  std::vector<int32_t> node_of(m, -1);  // each cluster's node, -1 for one element
  for (size_t a = 0; a < m; ++a) first[a] = lowest_element(cluster[a]);
  for (size_t a = 0; a < m; ++a) {
    for (size_t b = 0; b < m; ++b) linkage[a * m + b] = distance(first[a], first[b]);
  }
  std::vector<bool> alive(m, true);
  for (size_t joins = 0; joins + 1 < m; ++joins) {
    size_t best_a = 0;
    size_t best_b = 0;
    double best = HUGE_VAL;
    for (size_t a = 0; a < m; ++a) {
      if (!alive[a]) continue;
      for (size_t b = a + 1; b < m; ++b) {
        if (alive[b] && (linkage[a * m + b] < best)) {
          best = linkage[a * m + b];
          best_a = a;
          best_b = b;
        }
      }
    }
    left_.push_back(cluster[best_a]);
    right_.push_back(cluster[best_b]);
    left_node_.push_back(node_of[best_a]);
    right_node_.push_back(node_of[best_b]);
    node_of[best_a] = static_cast<int32_t>(left_.size() - 1);
    across_start_.push_back(across_distance_.size());
    struct across_pair {
      double distance;
      int32_t x;
      int32_t y;
    };
    std::vector<across_pair> across;
    for_each_element(cluster[best_a], [&](int32_t x) {
      for_each_element(cluster[best_b], [&](int32_t y) {
        across.push_back({distance(x, y), x, y});
      });
    });
    std::stable_sort(across.begin(), across.end(), [](const across_pair& p, const across_pair& q) {
      return p.distance > q.distance;
    });
    for (const across_pair& pair : across) {
      across_distance_.push_back(pair.distance);
      if constexpr (masked) {
        across_mask_.push_back(single<Set>(pair.x) | single<Set>(pair.y));
      } else {
        across_first_.push_back(pair.x);
        across_second_.push_back(pair.y);
      }
    }
    const double size_a = size[best_a];
    const double size_b = size[best_b];
    size[best_a] = size_a + size_b;
    cluster[best_a] |= cluster[best_b];
    alive[best_b] = false;
    for (size_t k = 0; k < m; ++k) {
      const double joined =
          (size_a * linkage[best_a * m + k] + size_b * linkage[best_b * m + k]) / (size_a + size_b);
      linkage[best_a * m + k] = joined;
      linkage[k * m + best_a] = joined;
    }
  }
  across_start_.push_back(across_distance_.size());
  find_apart_clusters();
  order_leaves();
}

// Each node's left side, then its right, from the root down: a node's
// elements take the places after those of the nodes before it.
template <class Set>
void basic_path_bounds<Set>::order_leaves() {
  place_.assign(side, 0);
  node_start_.assign(left_.size(), 0);
  node_split_.assign(left_.size(), 0);
  node_end_.assign(left_.size(), 0);
  if (left_.empty()) return;
  // From the root, the last node, down.
  std::vector<std::pair<size_t, int32_t>> pending = {{left_.size() - 1, 0}};
  const auto place_side = [&](const Set& part, int32_t node, int32_t start) {
    if (node < 0) {
      place_[static_cast<size_t>(lowest_element(part))] = start;
    } else {
      pending.emplace_back(static_cast<size_t>(node), start);
    }
  };
  while (!pending.empty()) {
    const size_t v = pending.back().first;
    const int32_t start = pending.back().second;
    pending.pop_back();
    node_start_[v] = start;
    node_split_[v] = start + set_size(left_[v]);
    node_end_[v] = node_split_[v] + set_size(right_[v]);
    place_side(left_[v], left_node_[v], start);
    place_side(right_[v], right_node_[v], node_split_[v]);
  }
}

// The highest clusters of at most `apart_largest` elements that stand
// apart: every distance within below every distance from them to the rest.
// Each gets the value of every subset ending in each of its elements.
template <class Set>
void basic_path_bounds<Set>::find_apart_clusters() {
  inside_apart_.assign(left_.size(), 0);
  apart_.assign(left_.size(), -1);
  Set covered{};
  for (size_t node = left_.size(); node-- > 0;) {
    const Set cluster = left_[node] | right_[node];
    if (!is_empty(cluster & covered)) {
      inside_apart_[node] = 1;
      continue;
    }
    const int size = set_size(cluster);
    if (size > apart_largest || cluster == full_set_) continue;
    double within = -HUGE_VAL;
    double across = HUGE_VAL;
    for_each_element(cluster, [&](int32_t x) {
      for_each_element(without(full_set_, x), [&](int32_t y) {
        if (contains(cluster, y)) {
          within = std::max(within, distance(x, y));
        } else {
          across = std::min(across, distance(x, y));
        }
      });
    });
    if (!(within < across)) continue;
    covered |= cluster;
    apart_[node] = static_cast<int32_t>(apart_sets_.size());
    apart_sets_.push_back(cluster);
    // Values of each subset of the cluster by the index of its bits within
    // it, each element's by its place among the cluster's: the subsets in
    // the order of their indices, so that each comes after those within it.
    std::vector<int32_t> member;
    for_each_element(cluster, [&](int32_t e) { member.push_back(e); });
    const size_t k = member.size();
    std::vector<double> ending(k << k, -HUGE_VAL);
    for (size_t index = 1; index < (size_t{1} << k); ++index) {
      double* own = &ending[index * k];
      if ((index & (index - 1)) == 0) {
        own[static_cast<size_t>(lowest_bit(index))] = 0.0;
        continue;
      }
      // The recursion's own closest pair, ties broken as it breaks them.
      Set subset{};
      for (size_t e = 0; e < k; ++e) {
        if ((index >> e & 1) != 0) insert(subset, member[e]);
      }
      const size_t pair = closest_pair(subset);
      const double closest = pairs_.distance(pair);
      const auto place_of = [&](int32_t e) {
        return static_cast<size_t>(std::find(member.begin(), member.end(), e) - member.begin());
      };
      const size_t a = place_of(pairs_.first(pair));
      const size_t b = place_of(pairs_.second(pair));
      const double* without_a = &ending[(index & ~(size_t{1} << a)) * k];
      const double* without_b = &ending[(index & ~(size_t{1} << b)) * k];
      for (size_t e = 0; e < k; ++e) {
        if ((index >> e & 1) == 0) continue;
        own[e] = std::max(without_a[e], without_b[e]) + closest;
      }
    }
    apart_values_.push_back(std::move(ending));
  }
}

// The diameter sequence. Take the hierarchy restricted to T: its k - 1
// branching nodes (both sides meet T), each with w, the largest distance
// across it within T. Any j of T's elements meet at j - 1 branching nodes,
// and their closest distance is at most each such node's w (a pair across
// it is among them), so at most the smallest of j - 1 of the k - 1 values:
// at most D_(k-j+1) of the values sorted D_1 <= ... <= D_(k-1). Elements
// only leave as a path goes on, so w never grows for the sets on the path.
// Hence V of any j of them is at most B_j, B_2 = D_(k-1),
// B_j = fl(B_(j-1) + D_(k-j+1)), and the last step adds exactly T's closest
// distance: the sum in the recursion's own order, no margin needed. On an
// ultrametric w is each join's height and B_k is V, bit for bit.
template <class Set>
double basic_path_bounds<Set>::diameter_bound(const Set& subset, double closest) const {
  double sequence[side];
  size_t k = 0;
  for (size_t node = 0; node < left_.size(); ++node) {
    if (is_empty(left_[node] & subset) || is_empty(right_[node] & subset)) continue;
    // The farthest pair across within T: one is there, both sides meet T.
    size_t p = across_start_[node];
    while (!across_within(p, subset)) ++p;
    // Sorted as they come: at most one less than the elements.
    const double w = across_distance_[p];
    size_t at = k++;
    while (at > 0 && sequence[at - 1] > w) {
      sequence[at] = sequence[at - 1];
      --at;
    }
    sequence[at] = w;
  }
  if (k < 2) return closest;
  double bound = sequence[k - 1];
  for (size_t t = k - 1; t-- > 1;) bound = bound + sequence[t];
  return bound + closest;
}

namespace {

// The representative bound's rows over one subset, its elements in the
// order of the leaves: `before[p]` of them lie before place p, `element_at`
// is each one's element, `best` what each brings from the nodes below, and
// `gain` a pass's maxima not yet whole. Left unset: a bound fills what it
// reads.
template <size_t side>
struct representative_rows {
  const double* matrix = nullptr;  // side x side
  int32_t count;
  int32_t before[side + 1];
  int32_t element_at[side];
  double best[side];
  double gain[side];

  // Each of [a0, a1) against each of [b0, b1), the fewer, one or two of
  // the fewer at a time along the others: the maxima held in registers wait
  // only on themselves, the others' each once a pass (the maximum of the
  // same values; std::max keeps its first argument against a NaN, as the
  // walk by elements did). Each gain goes into `best` once it is whole: the
  // fewer's at the end of their pass, the others' in the last pass (a loop
  // of its own read them back before their stores had landed, a sixth of
  // the bound's time).
  void cross(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    for (int32_t a = a0; a < a1; ++a) gain[a] = -HUGE_VAL;
    int32_t b = b0;
    for (; b + 1 < b1; b += 2) {
      const bool last = b + 2 == b1;
      const double* row = &matrix[static_cast<size_t>(element_at[b]) * side];
      const double* next_row = &matrix[static_cast<size_t>(element_at[b + 1]) * side];
      const double from_b = best[b];
      const double from_next = best[b + 1];
      double most = -HUGE_VAL;
      double next_most = -HUGE_VAL;
      for (int32_t a = a0; a < a1; ++a) {
        const double d = row[element_at[a]];
        const double next_d = next_row[element_at[a]];
        const double own = best[a];
        most = std::max(most, own + d);
        next_most = std::max(next_most, own + next_d);
        const double whole = std::max(std::max(gain[a], from_b + d), from_next + next_d);
        if (last) {
          best[a] = own + whole;
        } else {
          gain[a] = whole;
        }
      }
      best[b] = from_b + most;
      best[b + 1] = from_next + next_most;
    }
    if (b < b1) {
      const double* row = &matrix[static_cast<size_t>(element_at[b]) * side];
      const double from_b = best[b];
      double most = -HUGE_VAL;
      double next = -HUGE_VAL;
      int32_t a = a0;
      for (; a + 1 < a1; a += 2) {
        const double d0 = row[element_at[a]];
        const double d1 = row[element_at[a + 1]];
        const double own0 = best[a];
        const double own1 = best[a + 1];
        most = std::max(most, own0 + d0);
        next = std::max(next, own1 + d1);
        best[a] = own0 + std::max(gain[a], from_b + d0);
        best[a + 1] = own1 + std::max(gain[a + 1], from_b + d1);
      }
      if (a < a1) {
        const double d0 = row[element_at[a]];
        const double own0 = best[a];
        most = std::max(most, own0 + d0);
        best[a] = own0 + std::max(gain[a], from_b + d0);
      }
      best[b] = from_b + std::max(most, next);
    }
  }

  // The node that holds the whole subset: its rows are only read for their
  // largest, the best of a pair across it with what each end brings, so the
  // fewer's rows alone give it (the same terms in another order, within the
  // margin); about 0.9 of the bound's time.
  double top(int32_t a0, int32_t a1, int32_t b0, int32_t b1) const {
    double most_of_all = -HUGE_VAL;
    int32_t b = b0;
    for (; b + 1 < b1; b += 2) {
      const double* row = &matrix[static_cast<size_t>(element_at[b]) * side];
      const double* next_row = &matrix[static_cast<size_t>(element_at[b + 1]) * side];
      double most = -HUGE_VAL;
      double next_most = -HUGE_VAL;
      for (int32_t a = a0; a < a1; ++a) {
        const double own = best[a];
        most = std::max(most, own + row[element_at[a]]);
        next_most = std::max(next_most, own + next_row[element_at[a]]);
      }
      most_of_all = std::max(std::max(most_of_all, best[b] + most), best[b + 1] + next_most);
    }
    if (b < b1) {
      const double* row = &matrix[static_cast<size_t>(element_at[b]) * side];
      double most = -HUGE_VAL;
      double next = -HUGE_VAL;
      int32_t a = a0;
      for (; a + 1 < a1; a += 2) {
        most = std::max(most, best[a] + row[element_at[a]]);
        next = std::max(next, best[a + 1] + row[element_at[a + 1]]);
      }
      if (a < a1) most = std::max(most, best[a] + row[element_at[a]]);
      most_of_all = std::max(most_of_all, best[b] + std::max(most, next));
    }
    return most_of_all;
  }
};

}  // namespace

// The representative bound. Along any path, charge the step that removes x
// (closest pair x, y) to the lowest node C of the hierarchy that holds x and
// an element z surviving the step: x was the last of its side of C, the
// other side still has survivors, so C is charged once, and the step's
// distance is at most d(x, z) for every such z, in particular rep(other
// side), the last survivor there, which is then rep(C). So the path's exact
// sum is at most the best sum of d(rep(left), rep(right)) over consistent
// choices of representatives, f(C, r) = f(L, r) + max_s (f(R, s) + d(r, s))
// for r in L. That sum is taken in another order than V's, so it gets a
// margin: with n = k - 1 terms, any order of summation lies within
// g = n u / (1 - n u) of the sum of the magnitudes (u = 2^-53). Without
// negative distances V <= (1 + g) P <= (1 + g) R <= (1 + g) / (1 - g) R'
// for the path P, the exact best R and the computed R'; 1 + 4g covers it and
// the rounding of the product. With negative distances, the magnitudes sum
// to at most n M (M the largest magnitude): V <= R' + 2 g n M, and 3 g n M
// covers the rounding of the margin itself.
//
// A cluster C that stands apart (every distance within it below every
// distance from it to the rest of the set, so also within any subset T)
// takes its own values instead: while two of C are left the closest pair
// lies within C, so the steps that remove all of C but its last r are those
// of the recursion on C and T, ending in r, whose sum is at most W(C and T,
// r), the most of any such path, W(X, r) = d + max(W(X - i, r), W(X - j, r))
// for X's closest pair i, j (W(X - i, i) = -inf). So f(C, r) = W(C and T, r)
// keeps the bound, and is exact where the rest is; W is a sum of some of the
// same terms, within the same margin.
template <class Set>
double basic_path_bounds<Set>::representative_bound(const Set& subset) const {
  representative_rows<side> rows;
  rows.matrix = matrix_.data();
  place_in_leaf_order(subset, rows);
  for (int32_t c = 0; c < rows.count; ++c) rows.best[c] = 0.0;
  double sum = -HUGE_VAL;
  bool summed = false;
  for (size_t node = 0; node < left_.size() && !summed; ++node) {
    if (inside_apart_[node]) continue;
    if (apart_[node] >= 0) {
      take_apart_values(static_cast<size_t>(apart_[node]), subset, rows);
      continue;
    }
    const int32_t low = rows.before[node_start_[node]];
    const int32_t middle = rows.before[node_split_[node]];
    const int32_t high = rows.before[node_end_[node]];
    if (low == middle || middle == high) continue;
    const bool larger_left = middle - low >= high - middle;
    if (low == 0 && high == rows.count) {
      sum = larger_left ? rows.top(low, middle, middle, high) : rows.top(middle, high, low, middle);
      summed = true;
    } else if (larger_left) {
      rows.cross(low, middle, middle, high);
    } else {
      rows.cross(middle, high, low, middle);
    }
  }
  // A subset within a cluster apart: its rows are that cluster's own.
  for (int32_t c = 0; c < rows.count && !summed; ++c) sum = std::max(sum, rows.best[c]);
  return with_margin(sum, set_size(subset) - 1);
}

// The subset's elements in the order of the leaves, so that each node's
// sides within it are two runs, and each pair across a node is read once
// for both of its ends.
template <class Set>
template <class Rows>
void basic_path_bounds<Set>::place_in_leaf_order(const Set& subset, Rows& rows) const {
  Set placed{};
  for_each_element(subset, [&](int32_t e) { insert(placed, place_[static_cast<size_t>(e)]); });
  // A byte of places at a time: a chain of 8 sums, not of 64.
  int32_t count = 0;
  for (size_t byte = 0; byte < side / 8; ++byte) {
    const uint64_t word = set_word(placed, static_cast<int32_t>(byte / 8));
    const unsigned shift = 8 * (byte % 8);
    const uint8_t* below = ranks_in_byte.below[word >> shift & 0xFF];
    for (size_t p = 0; p < 8; ++p) rows.before[8 * byte + p] = count + below[p];
    count += below[7] + static_cast<int32_t>(word >> (shift + 7) & 1);
  }
  rows.before[side] = count;
  rows.count = count;
  for_each_element(subset, [&](int32_t e) { rows.element_at[rows.before[place_[e]]] = e; });
}

// What the elements of the subset in cluster `at` (one apart) bring: the
// cluster's own values of that part, ending in each of them.
template <class Set>
template <class Rows>
void basic_path_bounds<Set>::take_apart_values(size_t at, const Set& subset, Rows& rows) const {
  const Set& cluster = apart_sets_[at];
  if (at_most_one(cluster & subset)) return;  // fewer than two
  size_t index = 0;
  size_t place = 0;
  for_each_element(cluster, [&](int32_t e) {
    if (contains(subset, e)) index |= size_t{1} << place;
    ++place;
  });
  const double* own = &apart_values_[at][index * place];
  place = 0;
  for_each_element(cluster, [&](int32_t e) {
    if (contains(subset, e)) rows.best[rows.before[place_[static_cast<size_t>(e)]]] = own[place];
    ++place;
  });
}

// A sum of `terms` terms taken in another order than V's, made an upper
// bound of V (the margin above).
template <class Set>
double basic_path_bounds<Set>::with_margin(double sum, int terms_count) const {
  const double terms = static_cast<double>(terms_count);
  const double u = std::ldexp(1.0, -53);
  const double g = terms * u / (1.0 - terms * u);
  const double margin =
      negative_ ? sum + 3.0 * g * terms * largest_magnitude_ : sum * (1.0 + 4.0 * g);
  return std::nextafter(margin, HUGE_VAL);
}

template <class Set>
double basic_path_bounds<Set>::upper(const Set& subset, double closest) const {
  if (set_size(subset) <= 2) return closest;
  return std::min(diameter_bound(subset, closest), representative_bound(subset));
}

// A path that keeps, of each closest pair, the element farther from the
// rest: on tree-like sets nearly the best path. Summed from its end, as the
// recursion sums, so by monotone rounding it never exceeds V.
template <class Set>
double basic_path_bounds<Set>::path_total(Set subset) const {
  double steps[side];
  size_t count = 0;
  size_t from = 0;
  for (;;) {
    const size_t p = closest_pair(subset, from);
    steps[count++] = pairs_.distance(p);
    if (set_size(subset) <= 2) break;
    const int32_t x = pairs_.first(p);
    const int32_t y = pairs_.second(p);
    const Set rest = without(without(subset, x), y);
    double near_x = HUGE_VAL;
    double near_y = HUGE_VAL;
    for_each_element(rest, [&](int32_t z) {
      near_x = std::min(near_x, distance(x, z));
      near_y = std::min(near_y, distance(y, z));
    });
    erase(subset, near_x <= near_y ? x : y);
    from = p + 1;
  }
  double total = steps[count - 1];
  for (size_t t = count - 1; t-- > 0;) total = total + steps[t];
  return total;
}

template <class Set>
value_interval basic_path_bounds<Set>::interval(const Set& subset) const {
  const double closest = pair_distance(closest_pair(subset));
  const bool pair = set_size(subset) == 2;
  value_interval v;
  v.low = path_total(subset);
  v.high = pair ? closest : upper(subset, closest);
  // A path's total is never above V, the bound never below: where they
  // meet, V has their bits (with no -0.0 about, equal values are the same
  // double), as on every ultrametric.
  v.exact = pair || (v.low == v.high && !negative_zero_);
  return v;
}

template <class Set>
uint64_t basic_path_bounds<Set>::memory_bytes() const {
  const auto bytes = [](const auto& table) {
    return static_cast<uint64_t>(table.capacity() * sizeof(table[0]));
  };
  uint64_t sum = pairs_.memory_bytes() + bytes(matrix_) + bytes(left_) + bytes(right_) +
                 bytes(across_start_) + bytes(across_mask_) + bytes(across_first_) +
                 bytes(across_second_) + bytes(across_distance_) + bytes(place_);
  for (const std::vector<double>& values : apart_values_) sum += bytes(values);
  return sum;
}

template <class Set>
Set elements_in(const pair_list& list) {
  Set set{};
  for (int64_t k = 0; k < list.count; ++k) {
    const auto at = static_cast<size_t>(k);
    for (const int32_t e : {list.first[at], list.second[at]}) {
      if (e < 0 || e >= set_capacity<Set>) {
        throw std::invalid_argument("element index beyond the width of the set");
      }
      insert(set, e);
    }
  }
  return set;
}

template element_set elements_in<element_set>(const pair_list& list);
template wide_set<2> elements_in<wide_set<2>>(const pair_list& list);
template wide_set<4> elements_in<wide_set<4>>(const pair_list& list);
template wide_set<8> elements_in<wide_set<8>>(const pair_list& list);
template wide_set<16> elements_in<wide_set<16>>(const pair_list& list);

template class basic_path_bounds<element_set>;
template class basic_path_bounds<wide_set<2>>;
template class basic_path_bounds<wide_set<4>>;
template class basic_path_bounds<wide_set<8>>;
template class basic_path_bounds<wide_set<16>>;
