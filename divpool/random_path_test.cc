#include "random_path.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pair_list.h"
#include "reference.h"
#include "testing/pool_reference.h"

namespace {

// Tosses from a seeded generator and remembers them.
struct recording_coin {
  explicit recording_coin(uint64_t seed) : random(seed) {}
  coin_source source() {
    return [this] {
      const auto toss = static_cast<int32_t>(random() >> 63);
      tosses.push_back(toss);
      return toss;
    };
  }
  std::mt19937_64 random;
  std::vector<int32_t> tosses;
};

// Gives the recorded tosses back in order; one toss too many fails the test.
struct replaying_coin {
  explicit replaying_coin(std::vector<int32_t> recorded) : tosses(std::move(recorded)) {}
  coin_source source() {
    return [this] {
      if (used == tosses.size()) {
        ADD_FAILURE() << "more tosses than were recorded";
        return int32_t{0};
      }
      return tosses[used++];
    };
  }
  std::vector<int32_t> tosses;
  size_t used = 0;
};

coin_source constant_coin(int32_t toss) {
  return [toss] { return toss; };
}

const coin_source no_toss = [] {
  ADD_FAILURE() << "a coin was tossed";
  return int32_t{0};
};

pair_list three_elements() {
  distance_matrix matrix;
  matrix.dimension = 3;
  matrix.values = {0, 1, 5, 1, 0, 3, 5, 3, 0};
  return build_pair_list(matrix);
}

// The literal path, given the same tosses, makes the same choices: same
// total to the bit, same number of tosses. Also on a reduced list, whose
// element numbers have gaps.
TEST(random_path, follows_the_list_copying_path_toss_for_toss) {
  std::mt19937_64 random(20240607);
  uint64_t seed = 1;
  for (int kind = 0; kind < matrix_kind_count; ++kind) {
    for (const int32_t n : {2, 3, 4, 7, 16, 31, 60}) {
      const distance_matrix matrix = random_matrix(static_cast<matrix_kind>(kind), n, random);
      const pair_list whole = build_pair_list(matrix);
      std::vector<pair_list> lists = {whole};
      if (n > 3) lists.push_back(drop_element(drop_element(whole, n / 2), 0));
      for (const pair_list& list : lists) {
        const int64_t m = element_count(list.count);
        for (int path = 0; path < 4; ++path) {
          SCOPED_TRACE(std::string(kind_name(static_cast<matrix_kind>(kind))) + " with " +
                       std::to_string(m) + " elements, path " + std::to_string(path));
          recording_coin recorded(seed++);
          const double fast = random_path(list, recorded.source());
          replaying_coin replayed(recorded.tosses);
          const double literal = pool_reference::random_path(list, replayed.source());
          EXPECT_TRUE(same_bits(fast, literal)) << fast << " vs " << literal;
          EXPECT_EQ(recorded.tosses.size(), static_cast<size_t>(m - 2));
          EXPECT_EQ(replayed.used, recorded.tosses.size());
        }
        recording_coin fast_coin(seed);
        recording_coin literal_coin(seed++);
        EXPECT_TRUE(
            same_bits(best_of_random_paths(list, 25, fast_coin.source()),
                      pool_reference::best_of_random_paths(list, 25, literal_coin.source())));
        EXPECT_EQ(fast_coin.tosses, literal_coin.tosses);
      }
    }
  }
}

TEST(random_path, tosses_zero_for_the_first_and_one_for_the_second_member) {
  const pair_list list = three_elements();                    // closest pair (0, 1)
  EXPECT_EQ(random_path(list, constant_coin(0)), 3.0 + 1.0);  // pair (1, 2) is left
  EXPECT_EQ(random_path(list, constant_coin(1)), 5.0 + 1.0);  // pair (0, 2) is left
  replaying_coin low_then_high({0, 0, 1, 0});
  EXPECT_EQ(best_of_random_paths(list, 2, low_then_high.source()), 4.0);
  EXPECT_EQ(best_of_random_paths(list, 2, low_then_high.source()), 6.0);
}

TEST(best_of_random_paths, starts_from_zero_and_draws_count_paths) {
  const pair_list three = three_elements();
  EXPECT_EQ(best_of_random_paths(three, 0, no_toss), 0.0);
  EXPECT_EQ(best_of_random_paths(three, -7, no_toss), 0.0);

  distance_matrix pair;
  pair.dimension = 2;
  pair.values = {0, 2.5, 2.5, 0};
  const pair_list one_pair = build_pair_list(pair);
  EXPECT_EQ(random_path(one_pair, no_toss), 2.5);
  EXPECT_EQ(best_of_random_paths(one_pair, 3, no_toss), 2.5);

  std::mt19937_64 random(5);
  const pair_list zeros = build_pair_list(random_matrix(matrix_kind::all_zero, 9, random));
  EXPECT_TRUE(same_bits(best_of_random_paths(zeros, 10, constant_coin(1)), 0.0));
  pair.values = {0, -1, -1, 0};
  EXPECT_EQ(best_of_random_paths(build_pair_list(pair), 4, no_toss), 0.0);
}

// Distances rising in row-major order: the tosses fix the path, and its
// total is known in closed form. Deep enough that a recursive path or a
// copied list per step would show.
TEST(random_path, walks_a_large_rising_set_without_recursion) {
  const int32_t n = 1500;
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(static_cast<size_t>(n) * n, 0.0);
  double rank = 0.0;
  std::vector<double> next_neighbour(static_cast<size_t>(n));
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      rank += 1.0;
      matrix.values[static_cast<size_t>(i) * n + j] = rank;
      if (j == i + 1) next_neighbour[static_cast<size_t>(i)] = rank;
    }
  }
  const pair_list list = build_pair_list(matrix);
  // Always the second: (0,1), (0,2), ... (0,n-1) are met, at 1, 2, ... n-1.
  EXPECT_EQ(random_path(list, constant_coin(1)), static_cast<double>(n) * (n - 1) / 2);
  // Always the first: (0,1), (1,2), ... (n-2,n-1).
  double chain = 0.0;
  for (int32_t i = 0; i + 1 < n; ++i) chain += next_neighbour[static_cast<size_t>(i)];
  EXPECT_EQ(random_path(list, constant_coin(0)), chain);
}

TEST(coin_flip, is_fair) {
  int ones = 0;
  const int tosses = 20000;
  for (int t = 0; t < tosses; ++t) {
    const int32_t toss = coin_flip();
    ASSERT_TRUE(toss == 0 || toss == 1);
    ones += toss;
  }
  // Seven standard deviations either side.
  EXPECT_NEAR(ones, tosses / 2, 500);
}

// A bias too small for a count to see shows against a replay: the toss is
// the top bit of the generator's 15-bit draw, for every draw.
TEST(coin_flip, is_the_top_bit_of_each_draw) {
  const uint32_t seed = 20261221;
  seed_coin(seed);
  std::mt19937 replay(seed);
  bool met_16383 = false;
  bool met_16384 = false;
  for (int t = 0; t < (1 << 20); ++t) {
    const auto draw = static_cast<uint32_t>(replay() >> 17);
    met_16383 = met_16383 || draw == 16383;
    met_16384 = met_16384 || draw == 16384;
    ASSERT_EQ(coin_flip(), static_cast<int32_t>(draw / 16384)) << "toss " << t << ", draw " << draw;
  }
  // The draws on either side of the middle were among them.
  EXPECT_TRUE(met_16383 && met_16384);
}

}  // namespace
