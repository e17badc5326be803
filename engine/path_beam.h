// A lower bound of V(S) far closer than one greedy path: the best of the
// elimination paths a beam keeps, level by level.
//
// From S, each state of a level is a remaining set; its two children remove
// one element of its closest pair. A child is scored by the distances of the
// steps taken to it (summed top down, for guidance only) plus a guess of
// V(child), and the `width` best distinct sets go on; a set reached twice is
// one state with both parents. Two guesses, each with its own ranking: the
// representative bound (above V) and a greedy path's total (below it).
// Neither ranks well alone: the bound is loose where the set is far from a
// tree, the greedy path where its rule errs. The best of each in turn
// came closer than either alone for the same time on the benchmark's
// matrices (README). And since the child a greedy path takes scores as its
// parent did, the best score by that ranking never falls from level to
// level: with it in the beam (at any width), the path found is never below
// the greedy path, but for rounding.
//
// Once two elements are left, the values of the states are taken bottom
// up over the steps the beam kept, with the recursion's own operation,
// larger_of(V(S-i), V(S-j)) + d, wherever both children were kept: each is
// then the total of a real path summed from its last step up, so by
// monotone rounding never above V. A beam as wide as every level gives V
// itself, bit for bit.
//
// Generic over the bounds (path_bounds, or any type with its closest_pair,
// pair_first, pair_second, pair_distance, representative_bound and
// path_total) and the set (element_set, or a wide_set of bit_set.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bit_set.h"

struct beam_path {
  // The path's total as the recursion sums it: never above V.
  double total = 0.0;
  // The element removed at each step, in order; the last step's pair is the
  // two elements left.
  std::vector<int32_t> removed;
};

// The rankings a beam keeps its states by: both, or one alone.
enum class beam_guide { both, representative_bound, greedy_path };

// Most of the gain for a small share of a search's time: a value of 64
// elements about 1.5 ms, of 82 about 9 ms, of 200 about 115 ms on one
// thread (README, beam_bench).
constexpr int default_beam_width = 8;

// REQUIRES: `subset` holds two or more elements of the bounds' set; width
// at least 1 (else std::invalid_argument).
template <class Bounds, class Set>
beam_path best_beam_path(const Bounds& bounds, const Set& subset, int width = default_beam_width,
                         beam_guide guide = beam_guide::both);

namespace beam_detail {

// The steps the beam kept, level by level, without their sets: enough to
// choose the states of each level and to sum the paths once at the end.
class beam_record {
 public:
  struct state {
    double distance = 0.0;  // of its closest pair
    int32_t first = -1;     // the pair
    int32_t second = -1;
    // Its children in the level below: candidates until that level is
    // chosen, then kept states; -1 where not kept.
    int32_t without_first = -1;
    int32_t without_second = -1;
  };

  // A new level of `count` states.
  std::vector<state>& add_level(size_t count);
  // Of the candidates for the next level, the `width` best, in their
  // order: the best of each ranking in turn, the greedy path's first, ties
  // to the earlier candidate (a ranking left empty is not used). The last level's children are
  // renumbered to them. Returns the candidates kept.
  const std::vector<int32_t>& keep_best(const std::vector<double>& by_bound,
                                        const std::vector<double>& by_path, int width);
  // Every candidate kept (the last level, which is not expanded).
  const std::vector<int32_t>& keep_all(size_t count);
  // The best path, summed bottom up. REQUIRES: the last level holds pairs.
  beam_path best_path() const;

 private:
  void renumber(size_t count);

  std::vector<std::vector<state>> levels_;
  std::vector<int32_t> kept_;
  std::vector<int32_t> order_[2];
  std::vector<uint8_t> taken_;
  std::vector<int32_t> place_;
};

}  // namespace beam_detail

template <class Bounds, class Set>
beam_path best_beam_path(const Bounds& bounds, const Set& subset, int width, beam_guide guide) {
  if (width < 1) throw std::invalid_argument("a beam of no width");
  if (at_most_one(subset)) throw std::invalid_argument("a path of fewer than two elements");
  struct node {
    Set set;
    double prefix;  // the steps' distances to it, top down
    size_t from;    // no pair before it has both elements in the set
  };
  beam_detail::beam_record record;
  std::vector<node> level = {node{subset, 0.0, 0}};
  std::vector<node> next;
  std::vector<double> by_bound;
  std::vector<double> by_path;
  std::unordered_map<Set, int32_t, set_hasher> seen;
  for (int left = set_size(subset);; --left) {
    std::vector<beam_detail::beam_record::state>& states = record.add_level(level.size());
    next.clear();
    seen.clear();
    for (size_t k = 0; k < level.size(); ++k) {
      const node& at = level[k];
      const size_t p = bounds.closest_pair(at.set, at.from);
      beam_detail::beam_record::state& s = states[k];
      s.distance = bounds.pair_distance(p);
      s.first = bounds.pair_first(p);
      s.second = bounds.pair_second(p);
      if (left == 2) continue;
      // A child's pairs all lie after its parent's: those before miss an
      // element of the parent, this one the element removed.
      const double prefix = at.prefix + s.distance;
      const int32_t removed[2] = {s.first, s.second};
      int32_t* const child[2] = {&s.without_first, &s.without_second};
      for (int side = 0; side < 2; ++side) {
        const Set rest = without(at.set, removed[side]);
        const auto found = seen.emplace(rest, static_cast<int32_t>(next.size()));
        if (found.second) {
          next.push_back(node{rest, prefix, p + 1});
        } else {
          node& same = next[static_cast<size_t>(found.first->second)];
          if (prefix > same.prefix) same.prefix = prefix;
          if (p + 1 > same.from) same.from = p + 1;
        }
        *child[side] = found.first->second;
      }
    }
    if (left == 2) break;
    // Pairs are not expanded: all of them are worth keeping.
    const std::vector<int32_t>* kept = nullptr;
    if (left == 3) {
      kept = &record.keep_all(next.size());
    } else {
      by_bound.clear();
      by_path.clear();
      for (const node& child : next) {
        if (guide != beam_guide::greedy_path) {
          by_bound.push_back(child.prefix + bounds.representative_bound(child.set));
        }
        if (guide != beam_guide::representative_bound) {
          by_path.push_back(child.prefix + bounds.path_total(child.set));
        }
      }
      kept = &record.keep_best(by_bound, by_path, width);
    }
    level.clear();
    for (const int32_t c : *kept) level.push_back(next[static_cast<size_t>(c)]);
  }
  return record.best_path();
}
