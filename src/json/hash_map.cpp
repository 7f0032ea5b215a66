#include "json/hash_map.h"

#include <sodium.h>

#include <cstring>

namespace korva {

std::uint64_t random_hash_seed() {
  static const int ready = sodium_init();
  (void)ready;
  std::uint64_t seed = 0;
  randombytes_buf(&seed, sizeof seed);
  return seed;
}

std::uint64_t seeded_bytes_hash(std::uint64_t seed, const void* data, std::size_t size) {
  // 8 bytes at a time through the mixer; the length and seed go in first.
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = mix_hash(seed ^ (size * 0x9e3779b97f4a7c15ull));
  while (size >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = mix_hash(h ^ w);
    p += 8;
    size -= 8;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, size);
  return mix_hash(h ^ tail ^ (static_cast<std::uint64_t>(size) << 56));
}

}  // namespace korva
