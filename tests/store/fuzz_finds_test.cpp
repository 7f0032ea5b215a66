// Inputs the fuzzers found, kept as regular tests.
#include <gtest/gtest.h>

#include <variant>

#include "data_pack/pack_format.h"
#include "store/store_envelope.h"
#include "store_fixture.h"
#include "support/paths.h"

namespace korva {
namespace {

// A 67-byte frame whose header claims 1.6 GB: the claim must not be allocated up
// front (it took seconds and gigabytes); the broken block is reported as before.
// (bench_pack prints how long the frame takes.)
TEST(FuzzFinds, PackFrameClaimingAHugeSizeFailsFast) {
  const Bytes frame = {0x28, 0xb5, 0x2f, 0xfd, 0xa4, 0x02, 0x0a, 0x00, 0x64, 0x62, 0x2f, 0x64, 0x62, 0x2e, 0x6a, 0x73,
                       0x6f, 0x6e, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x7d, 0x13, 0x00, 0x61, 0x73, 0x73, 0x65, 0x74, 0x73,
                       0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xb5, 0x2f, 0xfd, 0x02, 0x00, 0x2f,
                       0x75, 0x69, 0x2f, 0x66, 0x72, 0x61, 0x6d, 0x0a, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x75,
                       0x00, 0x00, 0xf8};
  EXPECT_LE(first_output_size(frame), std::size_t{1} << 20) << "the header's claim was trusted";
  const auto result = decompress_pack(frame);
  ASSERT_TRUE(std::holds_alternative<PackError>(result));
  EXPECT_EQ(std::get<PackError>(result).fault, PackFault::Decompress);
}

// A 131 KB frame of run-length blocks that unpacks to 4 GiB, kept in the pilot-file
// fuzzer's corpus (its first byte 1: the frame, sealed by the fuzzer): unpacked up
// to the bound, then refused, never gigabytes asked of memory.
TEST(FuzzFinds, PilotFrameUnpackingTo4GiBStopsAtTheBound) {
  const std::vector<std::uint8_t> input =
      test::read_bytes(test::source_dir() / "tests/fuzz/corpus/fuzz_pilot_file/frame_rle_4gib");
  ASSERT_EQ(input.size(), 131079u);
  ASSERT_EQ(input[0] % 3, 1);
  const std::vector<std::uint8_t> frame(input.begin() + 1, input.end());
  EXPECT_EQ(frame, test::run_length_frame(32768));
  StoreKey key;
  build_store_key(key);
  const auto opened = open_store_envelope(seal_store_frame(frame, key), key);
  ASSERT_TRUE(std::holds_alternative<EnvelopeFault>(opened));
  EXPECT_EQ(std::get<EnvelopeFault>(opened), EnvelopeFault::TooLarge);
}

}  // namespace
}  // namespace korva
