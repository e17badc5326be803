/*
 * Estimates V by walking random elimination paths over one sorted pair list. The path_walker
 * constructor collects the elements, and each walk marks them present, moves forward through the
 * list dropping one member of each closest pair, and adds up the distances met. The best-of
 * functions repeat the walk on one walker and keep the largest total. Overloads without a coin use
 * coin_flip, whose generator is shared by the whole program.
 */
#include "random_path.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <stdexcept>

#include "pair_list.h"

namespace {

// The only state that outlives a call: cleared by the first toss.
bool seed_pending = true;
std::mt19937 generator;

}  // namespace

void seed_coin(uint32_t seed) {
  generator.seed(seed);
  // Keeps the first toss from replacing this seed with the clock.
  seed_pending = false;
}

int32_t coin_flip() {
  if (seed_pending) seed_coin(static_cast<uint32_t>(std::time(nullptr)));
  const auto draw = static_cast<int32_t>(generator() >> 17);  // 0 to 32767
  return draw >= 16384 ? 1 : 0;
}

path_walker::path_walker(const pair_list& list) : list_(list) {
  if (list.count < 1) throw std::invalid_argument("random path of a list without pairs");
  int32_t largest = 0;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    // Looking at second members alone relies on each pair naming its smaller element first.
    largest = std::max(largest, list.second[k]);
  }
  present_.assign(static_cast<size_t>(largest) + 1, 0);
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    for (const int32_t e : {list.first[k], list.second[k]}) {
      if (present_[static_cast<size_t>(e)] == 0) {
        present_[static_cast<size_t>(e)] = 1;
        // The flag lets each element in once, and element numbers may have gaps.
        elements_.push_back(e);
      }
    }
  }
  step_distance_.resize(elements_.size());
}

size_t path_walker::closest_from(size_t position) const {
  const auto count = static_cast<size_t>(list_.count);
  while (position < count && (present_[static_cast<size_t>(list_.first[position])] == 0 ||
                              present_[static_cast<size_t>(list_.second[position])] == 0)) {
    ++position;
  }
  if (position == count) throw std::invalid_argument("pair list is not complete");
  return position;
}

double path_walker::walk(const coin_source& coin) {
  // The previous walk left only two elements present.
  for (const int32_t e : elements_) present_[static_cast<size_t>(e)] = 1;
  size_t position = 0;
  size_t steps = 0;
  for (size_t left = elements_.size(); left > 2; --left) {
    position = closest_from(position);
    step_distance_[steps++] = list_.distance[position];
    // With pairs (0,1), (1,2), (0,2) at 1, 3, 5, a toss of 0 drops element 0, leaves (1,2) and
    // totals 3 + 1 = 4.
    const int32_t dropped = coin() == 0 ? list_.first[position] : list_.second[position];
    present_[static_cast<size_t>(dropped)] = 0;
    ++position;  // this pair has just lost a member
  }
  // The recursion adds from the innermost level outwards: the last pair's
  // distance first, then each earlier step's.
  double total = list_.distance[closest_from(position)];
  while (steps > 0) total = total + step_distance_[--steps];
  return total;
}

double random_path(const pair_list& list, const coin_source& coin) {
  path_walker walker(list);
  return walker.walk(coin);
}

double random_path(const pair_list& list) { return random_path(list, coin_flip); }

double best_of_random_paths(const pair_list& list, int32_t simulation_count,
                            const coin_source& coin) {
  double best = 0.0;
  // Returns before the walker is built, whose constructor throws on a list without pairs.
  if (simulation_count <= 0) return best;
  path_walker walker(list);
  for (int32_t s = 0; s < simulation_count; ++s) {
    const double total = walker.walk(coin);
    if (total > best) best = total;
  }
  return best;
}

double best_of_random_paths(const pair_list& list, int32_t simulation_count) {
  return best_of_random_paths(list, simulation_count, coin_flip);
}
