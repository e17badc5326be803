// The estimate of V for large sets: the best of a number of random
// elimination paths, each removing one member of the closest pair at every
// step by the toss of a fair coin.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pair_list.h"

// The smallest set whose values divpool estimates without --exact: the
// exact recursion doubles its work with every element.
constexpr int32_t smallest_estimated_set = 31;

// A source of coin tosses, 0 or 1. Production code tosses coin_flip; tests
// and benchmarks replay recorded or seeded sequences.
using coin_source = std::function<int32_t()>;

// A fair coin: 1 for a 15-bit draw of 16384 or more. The generator is seeded
// at the first toss of the run from the wall clock in whole seconds, so two
// runs started in the same second toss alike.
int32_t coin_flip();

// Seeds coin_flip's generator as its first toss would from the clock, so
// that a run's tosses can be replayed.
void seed_coin(uint32_t seed);

// The total of one random path over a list of at least one pair: the
// distances met, summed from the end of the path backwards, exactly as the
// closest-pair recursion sums them. A list of one pair tosses no coin; a set
// of m elements tosses m - 2 times.
double random_path(const pair_list& list);
double random_path(const pair_list& list, const coin_source& coin);

// The largest of simulation_count path totals, starting from 0.0: a count of
// 0 or less gives 0.0 and tosses nothing.
double best_of_random_paths(const pair_list& list, int32_t simulation_count);
double best_of_random_paths(const pair_list& list, int32_t simulation_count,
                            const coin_source& coin);

// Walks paths over the one sorted list without copying it. A path keeps a
// flag per element and moves one position forward through the list: the
// closest pair of what remains is the first pair, at or after the position,
// whose two elements are both present, since every pair before it misses an
// element already. A path costs O(pairs) and no recursion.
class path_walker {
 public:
  // REQUIRES: `list` is a complete, sorted list of at least one pair, and
  // outlives the walker.
  explicit path_walker(const pair_list& list);

  double walk(const coin_source& coin);

 private:
  size_t closest_from(size_t position) const;

  const pair_list& list_;
  std::vector<int32_t> elements_;      // the members of the list's set
  std::vector<uint8_t> present_;       // by element index
  std::vector<double> step_distance_;  // the closest distance of each toss
};
