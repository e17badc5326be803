#include "path_beam.h"

#include <algorithm>
#include <cmath>

#include "diversity_memo.h"  // larger_of

namespace beam_detail {

std::vector<beam_record::state>& beam_record::add_level(size_t count) {
  levels_.emplace_back(count);
  return levels_.back();
}

const std::vector<int32_t>& beam_record::keep_best(const std::vector<double>& by_bound,
                                                   const std::vector<double>& by_path, int width) {
  const std::vector<double>* rankings[2] = {&by_bound, &by_path};
  const size_t count = std::max(by_bound.size(), by_path.size());
  const auto wanted = static_cast<size_t>(width);
  if (count <= wanted) return keep_all(count);
  // Ties to the earlier candidate, so that a run gives the same path on
  // every library. At most twice the width: sorting them costs little
  // beside their bounds.
  for (int r = 0; r < 2; ++r) {
    const std::vector<double>& score = *rankings[r];
    order_[r].clear();
    if (score.empty()) continue;
    for (size_t c = 0; c < count; ++c) order_[r].push_back(static_cast<int32_t>(c));
    std::sort(order_[r].begin(), order_[r].end(), [&score](int32_t a, int32_t b) {
      const double sa = score[static_cast<size_t>(a)];
      const double sb = score[static_cast<size_t>(b)];
      return sa > sb || (sa == sb && a < b);
    });
  }
  taken_.assign(count, 0);
  kept_.clear();
  size_t next[2] = {0, 0};
  for (int turn = 0; kept_.size() < wanted; ++turn) {
    // The greedy path's ranking first: at a width of one the beam is then
    // a greedy path's improvement, never below it.
    const int r = order_[1].empty() ? 0 : order_[0].empty() ? 1 : 1 - turn % 2;
    const std::vector<int32_t>& order = order_[r];
    while (taken_[static_cast<size_t>(order[next[r]])] != 0) ++next[r];
    taken_[static_cast<size_t>(order[next[r]])] = 1;
    kept_.push_back(order[next[r]]);
  }
  std::sort(kept_.begin(), kept_.end());
  renumber(count);
  return kept_;
}

const std::vector<int32_t>& beam_record::keep_all(size_t count) {
  kept_.resize(count);
  for (size_t c = 0; c < count; ++c) kept_[c] = static_cast<int32_t>(c);
  renumber(count);
  return kept_;
}

void beam_record::renumber(size_t count) {
  place_.assign(count, -1);
  for (size_t k = 0; k < kept_.size(); ++k) {
    place_[static_cast<size_t>(kept_[k])] = static_cast<int32_t>(k);
  }
  for (state& s : levels_.back()) {
    s.without_first = place_[static_cast<size_t>(s.without_first)];
    s.without_second = place_[static_cast<size_t>(s.without_second)];
  }
}

beam_path beam_record::best_path() const {
  // The value of each kept state over the steps kept below it, -HUGE_VAL
  // where none reaches a pair (both children dropped): with one child the
  // path through it, with both the recursion's own operation in its own
  // order, so that each value is a real path's total summed from its last
  // step up. A top-down sum of the same steps rounds otherwise and may
  // pass V.
  std::vector<std::vector<double>> value(levels_.size());
  for (size_t l = levels_.size(); l-- > 0;) {
    const std::vector<state>& states = levels_[l];
    value[l].resize(states.size());
    for (size_t k = 0; k < states.size(); ++k) {
      const state& s = states[k];
      if (l + 1 == levels_.size()) {
        value[l][k] = s.distance;
        continue;
      }
      const auto of = [&](int32_t child) {
        return child < 0 ? -HUGE_VAL : value[l + 1][static_cast<size_t>(child)];
      };
      value[l][k] = larger_of(of(s.without_first), of(s.without_second)) + s.distance;
    }
  }
  beam_path path;
  path.total = value[0][0];
  size_t k = 0;
  for (size_t l = 0; l + 1 < levels_.size(); ++l) {
    const state& s = levels_[l][k];
    const auto of = [&](int32_t child) {
      return child < 0 ? -HUGE_VAL : value[l + 1][static_cast<size_t>(child)];
    };
    // The child larger_of took: the second on a tie.
    const bool first = of(s.without_first) > of(s.without_second);
    path.removed.push_back(first ? s.first : s.second);
    k = static_cast<size_t>(first ? s.without_first : s.without_second);
  }
  return path;
}

}  // namespace beam_detail
