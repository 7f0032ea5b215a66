#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "json/hash_map.h"

namespace korva {
namespace {

// Every map draws its own hash key, so equal contents sit in different buckets.
TEST(HashMapEquality, ComparesContentAcrossHashKeys) {
  HashMap<std::uint64_t, std::string> a, b;
  HashMap<std::string, int> c, d;
  HashSet<std::string> s, t;
  for (int i = 0; i < 500; ++i) {
    a.emplace(i, std::to_string(i));
    b.emplace(499 - i, std::to_string(499 - i));
    c.emplace(std::to_string(i), i);
    d.emplace(std::to_string(499 - i), 499 - i);
    s.insert(std::to_string(i));
    t.insert(std::to_string(499 - i));
  }
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(c == d);
  EXPECT_TRUE(s == t);
  b[7] = "changed";
  d.erase("7");
  d.emplace("x", 7);
  t.erase("3");
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(c == d);
  EXPECT_FALSE(s == t);
}

// A key looked up by a number of another type is found by its value: a negative
// one never stands for a large unsigned key.
TEST(HashMapLookup, NumbersOfOtherTypesCompareByValue) {
  HashMap<std::uint64_t, int> map{{34, 1}, {UINT64_MAX, 2}};
  EXPECT_EQ(map.count(34), 1u);
  EXPECT_EQ(map.count(std::int8_t{34}), 1u);
  EXPECT_EQ(map.count(-1), 0u);
  EXPECT_EQ(map.count(std::int64_t{-1}), 0u);
  EXPECT_EQ(map.count(UINT64_MAX), 1u);
  HashSet<std::int32_t> set{-1, 7};
  EXPECT_EQ(set.count(std::uint64_t{7}), 1u);
  EXPECT_EQ(set.count(UINT64_MAX), 0u);
  EXPECT_EQ(set.count(-1), 1u);
}

}  // namespace
}  // namespace korva
