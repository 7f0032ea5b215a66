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

}  // namespace
}  // namespace korva
