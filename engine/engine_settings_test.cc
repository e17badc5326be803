/*
 * Checks that held_charge and charged_vector keep a memory_budget's used count equal to what they
 * hold, through growth, moves, refused requests and release, and that leaving the scope brings it
 * back to zero.
 */
#include "engine_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(held_charge, holds_its_bytes_while_it_lives_and_moves_with_them) {
  memory_budget budget(1000);
  {
    held_charge a(budget, 300);
    EXPECT_EQ(budget.used(), 300u);
    held_charge b = std::move(a);
    EXPECT_EQ(budget.used(), 300u);
    b.grow(100);
    EXPECT_EQ(b.bytes(), 400u);
    // Past the limit: nothing more is held.
    EXPECT_THROW(held_charge(budget, 601), memory_limit_exceeded);
    // 400 held plus 601 is 1,001, one past the limit; the refused growth leaves the 400 charged.
    EXPECT_THROW(b.grow(601), memory_limit_exceeded);
    EXPECT_EQ(budget.used(), 400u);
    a = held_charge(budget, 50);  // the moved-from one holds again
    EXPECT_EQ(budget.used(), 450u);
  }
  EXPECT_EQ(budget.used(), 0u);
}

TEST(charged_vector, charges_its_capacity_and_keeps_its_items_as_it_grows) {
  memory_budget budget(1000);
  {
    charged_vector<uint64_t> v(budget, 10);
    EXPECT_EQ(budget.used(), v.items.capacity() * sizeof(uint64_t));
    v.items.assign({1, 2, 3});
    v.reserve(40);
    EXPECT_EQ(v.items, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(budget.used(), v.items.capacity() * sizeof(uint64_t));
    // A block beyond the limit is refused; the one held stays.
    EXPECT_THROW(v.reserve(200), memory_limit_exceeded);
    EXPECT_EQ(v.items.size(), 3u);
    EXPECT_EQ(budget.used(), v.items.capacity() * sizeof(uint64_t));
    v.release();
    EXPECT_EQ(budget.used(), 0u);
    // Held again after the release, so the destructor has a charge to give back before the last
    // check.
    v.reserve(5);
  }
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
