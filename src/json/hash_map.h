// Hash maps with fresh random hash keys: every map made with these types draws its
// own key from the system's random source when it is constructed, so no code can
// come to rely on a map's visiting order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korva {

std::uint64_t random_hash_seed();
std::uint64_t seeded_bytes_hash(std::uint64_t seed, const void* data, std::size_t size);

inline std::uint64_t mix_hash(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

struct SeededHash {
  using is_transparent = void;
  std::uint64_t seed = random_hash_seed();

  std::size_t operator()(std::string_view s) const { return seeded_bytes_hash(seed, s.data(), s.size()); }
  std::size_t operator()(const std::string& s) const { return (*this)(std::string_view(s)); }
  std::size_t operator()(const char* s) const { return (*this)(std::string_view(s)); }
  template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
  std::size_t operator()(T v) const {
    return mix_hash(static_cast<std::uint64_t>(v) ^ seed);
  }
};

// A whole number type other than bool and the character types: the ones compared by
// value, whatever their signs.
template <class T>
inline constexpr bool is_whole_number_v =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

struct TransparentEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    // By value: a key looked up by an int of -1 is not the largest unsigned key.
    if constexpr (is_whole_number_v<A> && is_whole_number_v<B>) {
      return std::cmp_equal(a, b);
    } else {
      return a == b;
    }
  }
};

template <class K, class V>
using HashMap = std::unordered_map<K, V, SeededHash, TransparentEqual>;
template <class K>
using HashSet = std::unordered_set<K, SeededHash, TransparentEqual>;

// Equality by content. Two maps hash with different keys, and the standard
// comparison looks up one map's cached hash codes in the other's buckets, so it is
// only right for maps that share a hash key; these look every entry up by value.
template <class K, class V>
bool operator==(const HashMap<K, V>& a, const HashMap<K, V>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const auto it = b.find(key);
    if (it == b.end() || !(it->second == value)) return false;
  }
  return true;
}

template <class K>
bool operator==(const HashSet<K>& a, const HashSet<K>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& key : a) {
    if (b.find(key) == b.end()) return false;
  }
  return true;
}

}  // namespace korva
