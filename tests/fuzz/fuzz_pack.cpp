// Any bytes as a data pack: the opener gives the entries or a fault. The first byte
// chooses how far in the bytes start: 0 the whole blob, 1 the compressed frame
// (encrypted here under a test key), 2 the record stream (compressed and encrypted
// here), which must then open exactly as it splits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "data_pack/pack_format.h"

namespace {

const korva::PackKey& test_key() {
  static const korva::PackKey key = [] {
    std::array<std::uint8_t, 32> a{}, b{};
    for (std::size_t i = 0; i < 32; ++i) {
      a[i] = static_cast<std::uint8_t>(i * 13 + 5);
      b[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    }
    return korva::combine_key_pieces(a, b);
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      (void)korva::open_pack(rest, test_key());
      break;
    case 1:
      (void)korva::open_pack(korva::encrypt_pack(rest, test_key()), test_key());
      break;
    default: {
      const auto opened = korva::open_pack(korva::encrypt_pack(korva::compress_pack(rest, 1), test_key()), test_key());
      const auto split = korva::split_pack_records(rest);
      if (opened.index() != split.index()) std::abort();
      if (const auto* pack = std::get_if<korva::DataPack>(&opened); pack && *pack != std::get<korva::DataPack>(split)) {
        std::abort();
      }
    }
  }
  return 0;
}
