/*
 * Builds slow but simple answers and test inputs to compare other code with. A distance matrix
 * goes through tree_sorted_pairs into a list of pairs in rising order, and plain_diversity or
 * hashed_diversity reduces that list to one number by repeatedly taking the nearest pair and
 * dropping one of its two elements. The rest makes matrices: random ones of several kinds, ones
 * filled from given values, and trees grown by joining clusters until one is left. The tree
 * builders share a scheme in which each join sets the distances between the two sides and then
 * merges them. The generators draw from the caller's random engine and advance it, so the order of
 * calls decides which matrices come out.
 */
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "diversity_memo.h"
#include "pair_list.h"
#include "portable.h"

namespace reference {

namespace {

// An equal distance goes right, past the node already there, so the in-order walk returns tied
// pairs in the order they were inserted. Inserting 5, 3, 5 gives 3, first 5, second 5. The loop
// goes down without recursion, so a long chain costs time but no call stack.
void insert_pair(int32_t first, int32_t second, double d, pair_node& root) {
  pair_node* node = &root;
  for (;;) {
    std::unique_ptr<pair_node>& side = d < node->distance ? node->left : node->right;
    if (!side) {
      side = std::make_unique<pair_node>(make_pair_node(first, second, d));
      return;
    }
    node = side.get();
  }
}

// Writes by index and never grows the list, so its arrays must already have one place per tree
// node.
void flatten_pair_tree(pair_list& list, const pair_node& root) {
  // In-order walk with an explicit stack: a rising matrix makes one long chain.
  std::vector<const pair_node*> stack;
  const pair_node* node = &root;
  int64_t position = -1;
  while (node != nullptr || !stack.empty()) {
    while (node != nullptr) {
      stack.push_back(node);
      node = node->left.get();
    }
    // Everything to the left of this node has been written, so its own turn comes before its right
    // subtree.
    node = stack.back();
    stack.pop_back();
    ++position;
    list.first[static_cast<size_t>(position)] = node->first;
    list.second[static_cast<size_t>(position)] = node->second;
    list.distance[static_cast<size_t>(position)] = node->distance;
    node = node->right.get();
  }
}

}  // namespace

// Needs at least two elements, because the pair (0, 1) is read before any loop to serve as the
// root.
pair_list tree_sorted_pairs(const distance_matrix& matrix) {
  const int32_t n = matrix.dimension;
  pair_node root = make_pair_node(0, 1, matrix.at(0, 1));
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      // This pair is already the root; inserting it again would make one pair more than the list
      // has room for.
      if (i == 0 && j == 1) continue;
      insert_pair(i, j, matrix.at(i, j), root);
    }
  }
  pair_list list;
  // The cast comes before the product, so it is computed in 64 bits. For n = 4 it gives 3 * 4 / 2
  // = 6 pairs.
  alloc_pair_list(list, static_cast<int64_t>(n - 1) * n / 2);
  flatten_pair_tree(list, root);
  free_pair_tree(root);
  return list;
}

// Keeps the remaining pairs in their order, so a sorted list stays sorted and its first pair is
// again the nearest. The input is left untouched, as plain_diversity filters the same list twice.
pair_list copy_without(const pair_list& list, int32_t x) {
  pair_list kept;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    if (list.first[k] == x || list.second[k] == x) continue;
    kept.first.push_back(list.first[k]);
    kept.second.push_back(list.second[k]);
    kept.distance.push_back(list.distance[k]);
  }
  kept.count = static_cast<int64_t>(kept.first.size());
  return kept;
}

// Expects a sorted list of all pairs of a set with at least two elements. With d(0,1) = 1, d(0,2)
// = 2 and d(1,2) = 3, dropping 0 leaves 3 and dropping 1 leaves 2, so the result is 3 + 1 = 4.
// Each call makes two more on a set one smaller, so the work doubles with every added element.
double plain_diversity(const pair_list& list) {
  if (list.count == 1) return list.distance[0];
  const pair_list a = copy_without(list, list.first[0]);
  const pair_list b = copy_without(list, list.second[0]);
  const double vb = plain_diversity(b);
  const double va = plain_diversity(a);
  return larger_of(va, vb) + list.distance[0];
}

// Bit e of `subset` stands for element e. The list is held by reference and must outlive this
// object, and it must be sorted. Fewer than two set bits would send the scan below past the end of
// the list, since no pair could match.
double hashed_diversity::value(uint64_t subset) {
  const auto known = known_.find(subset);
  if (known != known_.end()) return known->second;
  // The list is in rising order, so the first pair with both elements in the subset is its nearest
  // pair, the one plain_diversity would find at the front of its filtered copy.
  size_t p = 0;
  const auto has = [subset](int32_t e) { return (subset >> e & 1) != 0; };
  while (!(has(list_.first[p]) && has(list_.second[p]))) ++p;
  const double d = list_.distance[p];
  double v = d;
  // With two elements left the pair's own distance is the value; going on would call value() with
  // a single bit set.
  if (popcount64(subset) > 2) {
    // The 64-bit one matters: shifting a plain int would fail for elements from 31 up.
    const double without_second = value(subset & ~(uint64_t{1} << list_.second[p]));
    const double without_first = value(subset & ~(uint64_t{1} << list_.first[p]));
    // Operands stand in the same order as in plain_diversity, so both models evaluate the same
    // expression.
    v = larger_of(without_first, without_second) + d;
  }
  // Stored only after the recursive calls, which add their own subsets to the map. For three
  // elements it ends with three entries: the full set and the two pairs reached from it.
  known_.emplace(subset, v);
  return v;
}

}  // namespace reference

// The enum value is the index, so the names must stay in the order of matrix_kind.
const char* kind_name(matrix_kind kind) {
  static const char* const names[] = {"integer_ties",   "tenths",     "odd_steps",
                                      "random_doubles", "with_zeros", "with_negatives",
                                      "all_zero",       "all_equal",  "plane_points"};
  return names[static_cast<int>(kind)];
}

distance_matrix random_matrix(matrix_kind kind, int32_t n, std::mt19937_64& random) {
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  std::uniform_int_distribution<int> small(1, 9);
  std::uniform_int_distribution<int> steps(0, 40);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(n));
  std::vector<double> y(static_cast<size_t>(n));
  // Points in a 10 by 10 square are drawn for every kind, though one kind uses them, so the engine
  // has advanced by the same calls when the pair loop starts.
  for (int32_t i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = unit(random) * 10.0;
    y[static_cast<size_t>(i)] = unit(random) * 10.0;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      double d = 0.0;
      switch (kind) {
        case matrix_kind::integer_ties:
          d = small(random);
          break;
        case matrix_kind::tenths:
          // Most tenths have no exact double, so sums that are equal on paper can differ in the
          // last bits.
          d = steps(random) * 0.1;
          break;
        case matrix_kind::odd_steps:
          d = steps(random) * 0.137;
          break;
        case matrix_kind::random_doubles:
          d = unit(random) * 100.0;
          break;
        case matrix_kind::with_zeros:
          // The remainder turns 1 to 9 into 0 to 3; a 4 or an 8 gives zero.
          d = small(random) % 4;
          break;
        case matrix_kind::with_negatives:
          // The first part lies in -4 to 4 and the second adds 0 or 1, so values run from -4 to 5.
          d = small(random) - 5 + (small(random) > 5 ? 1 : 0);
          break;
        case matrix_kind::all_zero:
          d = 0.0;
          break;
        case matrix_kind::all_equal:
          d = 0.7;
          break;
        case matrix_kind::plane_points:
          d = std::hypot(x[static_cast<size_t>(i)] - x[static_cast<size_t>(j)],
                         y[static_cast<size_t>(i)] - y[static_cast<size_t>(j)]);
          break;
      }
      // Both halves get the same value; the diagonal keeps its 0.
      matrix.values[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] = d;
      matrix.values[static_cast<size_t>(j) * static_cast<size_t>(n) + static_cast<size_t>(i)] = d;
    }
  }
  return matrix;
}

distance_matrix matrix_from_upper(int32_t n, std::initializer_list<double> upper) {
  distance_matrix m;
  m.dimension = n;
  m.values.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  auto value = upper.begin();
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      // For n = 3 the values 1, 2, 3 become d(0,1), d(0,2) and d(1,2). Values beyond the last pair
      // are ignored.
      m.values[static_cast<size_t>(i * n + j)] = value != upper.end() ? *value++ : 0.0;
      m.values[static_cast<size_t>(j * n + i)] = -99.0;
    }
  }
  return m;
}

std::string matrix_text(const distance_matrix& matrix) {
  std::string text = std::to_string(matrix.dimension) + "\n";
  char number[64];
  for (int32_t i = 0; i < matrix.dimension; ++i) {
    text += "e" + std::to_string(i + 1);
    for (int32_t j = 0; j < matrix.dimension; ++j) {
      // Seventeen significant digits are enough for a double to be read back exactly.
      std::snprintf(number, sizeof number, "\t%.17g", matrix.at(i, j));
      text += number;
    }
    text += "\n";
  }
  return text;
}

engine_settings roomy_settings() {
  engine_settings settings;
  settings.memory_limit = uint64_t{1} << 40;
  settings.threads = 2;
  return settings;
}

// Unlike ==, this also finds a NaN equal to another with the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

// Two different places among `count`, at random, in the order drawn: the
// clusters a random join takes.
std::pair<size_t, size_t> random_two(size_t count, std::mt19937_64& random) {
  // Needs a count of at least 2: with 1 the redraw below would never end, and with 0 the upper
  // bound would wrap around.
  std::uniform_int_distribution<size_t> pick(0, count - 1);
  const size_t x = pick(random);
  size_t y = pick(random);
  while (y == x) y = pick(random);
  return {x, y};
}

// Elements here are positions, turned into shuffled labels by ultrametric_matrix. It looks up the
// cluster each one is in at that moment, so any member can stand for its whole cluster.
struct join {
  int32_t a;  // an element of each of the two clusters joined
  int32_t b;
  double height;
};

// Clusters of `size` consecutive elements, each a comb with heights tied in
// twos from `base` + 1 (at most `base` + size / 2); cluster c starts at c size.
void add_cluster_joins(int32_t n, const std::function<double(int32_t)>& base,
                       std::vector<join>& joins, int32_t size = 8) {
  for (int32_t start = 0; start < n; start += size) {
    for (int32_t k = 1; k < size && start + k < n; ++k) {
      // Integer division ties the heights in twos: with size 8 and base 0 they are 1, 1, 2, 2, 3,
      // 3, 4. The last cluster is shorter when n is not a multiple of size.
      joins.push_back({start, start + k, base(start / size) + 1.0 + (k - 1) / 2});
    }
  }
}

std::vector<join> joins_of(tree_shape shape, int32_t n, std::mt19937_64& random) {
  std::vector<join> joins;
  switch (shape) {
    case tree_shape::comb:
      for (int32_t k = 1; k < n; ++k) joins.push_back({0, k, static_cast<double>(k)});
      break;
    case tree_shape::cluster_chain:
      // Cluster c forms above the chain of those before it, then joins it.
      add_cluster_joins(
          n, [](int32_t c) { return 10.0 * c; }, joins);
      // Cluster 1 forms at heights 11 to 14 and joins the chain at 15, before cluster 2 starts at
      // 21.
      for (int32_t start = 8; start < n; start += 8)
        joins.push_back({0, start, start / 8 * 10.0 + 5});
      break;
    case tree_shape::cluster_bundle:
      add_cluster_joins(
          n, [](int32_t c) { return c % 4; }, joins);
      // Clusters are complete at height 7 at most (base 3 plus 4), while these joins start at 11.
      for (int32_t start = 8; start < n; start += 8) joins.push_back({0, start, start / 8 + 10.0});
      break;
    case tree_shape::four_chain:
      add_cluster_joins(
          n, [](int32_t c) { return 10.0 * c; }, joins, 4);
      for (int32_t start = 4; start < n; start += 4)
        joins.push_back({0, start, start / 4 * 10.0 + 5});
      break;
    case tree_shape::four_bundle:
      add_cluster_joins(
          n, [](int32_t c) { return c % 4; }, joins, 4);
      // Clusters of four end at height 5 at most, again below the first of these joins at 11.
      for (int32_t start = 4; start < n; start += 4) joins.push_back({0, start, start / 4 + 10.0});
      break;
    case tree_shape::random_joins: {
      std::vector<int32_t> clusters(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) clusters[static_cast<size_t>(i)] = i;
      // A rise of 0 ties a join with the one before. Heights never fall, so the stable sort below
      // leaves these joins in the order made.
      std::uniform_int_distribution<int> rise(0, 2);
      double height = 1.0;
      while (clusters.size() > 1) {
        const auto [x, y] = random_two(clusters.size(), random);
        joins.push_back({clusters[x], clusters[y], height});
        // The entry that stays, at the smaller place, is an element of one of the two sides and so
        // can stand for the merged cluster.
        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(std::max(x, y)));
        height += rise(random);
      }
      break;
    }
  }
  // Each join after those that formed its two parts.
  std::stable_sort(joins.begin(), joins.end(),
                   [](const join& x, const join& y) { return x.height < y.height; });
  return joins;
}

}  // namespace

// Joins must come in rising height, as each pair is given its distance once, by the join that
// first brings it together. A comb of three has joins 1 and 2, so the distances are 1, 2, 2, the
// height sum is 3 and the nearest distances are 1, 1, 2.
ultrametric ultrametric_matrix(tree_shape shape, int32_t n, std::mt19937_64& random) {
  const auto size = static_cast<size_t>(n);
  std::vector<int32_t> label(size);
  for (int32_t i = 0; i < n; ++i) label[static_cast<size_t>(i)] = i;
  std::shuffle(label.begin(), label.end(), random);

  ultrametric u;
  u.matrix.dimension = n;
  u.matrix.values.assign(size * size, 0.0);
  std::vector<std::vector<int32_t>> members(size);
  std::vector<size_t> cluster_of(size);
  for (size_t i = 0; i < size; ++i) {
    // Members are labels, which index the matrix, while cluster_of is indexed by position, as the
    // joins are.
    members[i] = {label[i]};
    cluster_of[i] = i;
  }
  for (const join& j : joins_of(shape, n, random)) {
    const size_t x = cluster_of[static_cast<size_t>(j.a)];
    const size_t y = cluster_of[static_cast<size_t>(j.b)];
    for (const int32_t p : members[x]) {
      for (const int32_t q : members[y]) {
        u.matrix.values[static_cast<size_t>(p) * size + static_cast<size_t>(q)] = j.height;
        u.matrix.values[static_cast<size_t>(q) * size + static_cast<size_t>(p)] = j.height;
      }
    }
    members[x].insert(members[x].end(), members[y].begin(), members[y].end());
    members[y].clear();
    // Cluster x takes over the members of y, so each position that pointed to y must follow, or a
    // later join would find an empty cluster.
    for (size_t i = 0; i < size; ++i) {
      if (cluster_of[i] == y) cluster_of[i] = x;
    }
    // Heights are whole numbers, so this sum has no rounding error at these sizes.
    u.join_heights += j.height;
  }
  u.nearest.assign(size, 0.0);
  for (int32_t i = 0; i < n; ++i) {
    double nearest = HUGE_VAL;
    for (int32_t k = 0; k < n; ++k) {
      // The diagonal is skipped, as its 0 would win over every real distance.
      if (k != i) nearest = std::min(nearest, u.matrix.at(i, k));
    }
    u.nearest[static_cast<size_t>(i)] = nearest;
  }
  return u;
}

// Names follow the order of tree_shape, which differs from the order of the cases in joins_of.
const char* shape_name(tree_shape shape) {
  static const char* const names[] = {"comb",         "cluster_chain", "cluster_bundle",
                                      "random_joins", "four_chain",    "four_bundle"};
  return names[static_cast<int>(shape)];
}

bool is_ultrametric(const distance_matrix& matrix) {
  const int32_t n = matrix.dimension;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t k = 0; k < n; ++k) {
        // Compares exactly, with no tolerance. Sides 2, 3, 3 pass in every order, but 2, 3, 4 fail
        // because 4 exceeds the larger of the other two. With fewer than three elements there is
        // nothing to test and the answer is true.
        if (i != j && j != k && i != k &&
            matrix.at(i, k) > std::max(matrix.at(i, j), matrix.at(j, k))) {
          return false;
        }
      }
    }
  }
  return true;
}

namespace {

// Each distance multiplied by 1 + noise e, e standard normal.
void add_noise(distance_matrix& matrix, double noise, std::mt19937_64& random) {
  std::normal_distribution<double> e(0.0, 1.0);
  const auto size = static_cast<size_t>(matrix.dimension);
  for (size_t i = 0; i < size; ++i) {
    for (size_t j = i + 1; j < size; ++j) {
      // One draw per pair, written to both halves, keeps the matrix symmetric. With noise 0.1 and
      // a draw of -2, a distance of 10 becomes 8. A draw below -1 / noise turns a positive
      // distance negative.
      const double d = matrix.values[i * size + j] * (1.0 + noise * e(random));
      matrix.values[i * size + j] = d;
      matrix.values[j * size + i] = d;
    }
  }
}

}  // namespace

distance_matrix noisy_tree_matrix(int32_t n, double noise, std::mt19937_64& random) {
  // Only the matrix is taken, since the height sum and nearest distances describe it before the
  // noise.
  distance_matrix matrix = ultrametric_matrix(tree_shape::random_joins, n, random).matrix;
  add_noise(matrix, noise, random);
  return matrix;
}

distance_matrix noisy_additive_tree_matrix(int32_t n, double noise, std::mt19937_64& random) {
  const auto size = static_cast<size_t>(n);
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(size * size, 0.0);
  std::vector<std::vector<size_t>> clusters(size);
  for (size_t i = 0; i < size; ++i) clusters[i] = {i};
  std::vector<double> to_root(size, 0.0);  // from each element up to its cluster's root
  std::uniform_real_distribution<double> edge(0.5, 1.5);
  while (clusters.size() > 1) {
    const auto [x, y] = random_two(clusters.size(), random);
    const double above_x = edge(random);
    const double above_y = edge(random);
    for (const size_t p : clusters[x]) {
      for (const size_t q : clusters[y]) {
        // Joining p and q with edges 0.5 and 1.0 gives 1.5. If r then joins with 0.7 above that
        // cluster and 1.2 above r, d(p, r) = 0.5 + 0.7 + 1.2 + 0 = 2.4.
        const double d = to_root[p] + above_x + above_y + to_root[q];
        matrix.values[p * size + q] = d;
        matrix.values[q * size + p] = d;
      }
    }
    // Paths grow only after the distances are set, or the new edges would be counted twice.
    for (const size_t p : clusters[x]) to_root[p] += above_x;
    for (const size_t q : clusters[y]) to_root[q] += above_y;
    // Merging into the smaller place means that the erase does not shift the cluster kept.
    const size_t kept = std::min(x, y);
    const size_t merged = std::max(x, y);
    clusters[kept].insert(clusters[kept].end(), clusters[merged].begin(), clusters[merged].end());
    clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(merged));
  }
  add_noise(matrix, noise, random);
  return matrix;
}
