/*
 * Takes the data pack through its layers: records are appended to a stream, compressed and
 * encrypted, and open_pack undoes this in reverse. The failure tests break one layer at a time and
 * expect that layer's fault: Integrity for the sealed blob, Decompress for the frame, Malformed
 * for the records. Further tests cover how asset names are looked up and listed. The last two run
 * the real pack tool as a child process and open the pack built into the library.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "data_pack/data_pack.h"
#include "data_pack/pack_format.h"
#include "support/paths.h"

namespace korva {
namespace {

// The bytes run 1, 8, 15 and so on without a repeat, so a key with shifted or swapped bytes would
// be a different key.
PackKey test_key() {
  PackKey k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return k;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Names go into the stream in the order given, duplicates included, which is what lets a test see
// which duplicate wins.
Bytes records(std::initializer_list<std::pair<std::string_view, std::string_view>> rs) {
  Bytes stream;
  for (const auto& [name, data] : rs) EXPECT_TRUE(append_pack_record(stream, name, bytes_of(data)));
  return stream;
}

// Compression has to come first: encrypted bytes look random and would not shrink, and open_pack
// decrypts before it decompresses.
Bytes seal(const Bytes& stream) { return encrypt_pack(compress_pack(stream, 3), test_key()); }

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(PackFormat, SplitsRecordsAndLaterDuplicatesWin) {
  const auto result = open_pack(seal(records({{"db/db.json", "{}"}, {"assets/a.png", "one"},
                                              {"", ""}, {"assets/a.png", "two"}, {"empty", ""}})),
                                test_key());
  ASSERT_TRUE(std::holds_alternative<DataPack>(result));
  const auto& pack = std::get<DataPack>(result);
  // Five records give four entries, because the two named assets/a.png share one. An empty name
  // and empty data are both valid.
  EXPECT_EQ(pack.size(), 4u);
  EXPECT_EQ(text_of(pack.at("assets/a.png")), "two");
  EXPECT_EQ(text_of(pack.at("db/db.json")), "{}");
  EXPECT_TRUE(pack.at("").empty());
  EXPECT_TRUE(pack.at("empty").empty());
}

TEST(PackFormat, EmptyStreamGivesEmptyMap) {
  // No records still make a valid compressed frame, so this is an empty pack and not an error.
  const auto result = open_pack(seal({}), test_key());
  ASSERT_TRUE(std::holds_alternative<DataPack>(result));
  EXPECT_TRUE(std::get<DataPack>(result).empty());
}

TEST(PackFormat, InvalidUtf8NamesGetReplacementCharacters) {
  // The literal is split after \xff because a hex escape takes every hex digit that follows, and b
  // is one.
  const auto result = split_pack_records(records({{"a\xff" "b", "x"}, {"c\xe2\x82", "y"}}));
  ASSERT_TRUE(std::holds_alternative<DataPack>(result));
  const auto& pack = std::get<DataPack>(result);
  EXPECT_EQ(pack.count("a\xEF\xBF\xBD" "b"), 1u);
  // The cut-off three-byte sequence e2 82 becomes one replacement character, not one per byte.
  EXPECT_EQ(pack.count("c\xEF\xBF\xBD"), 1u);
}

TEST(PackFormat, MalformedStreamsAreRejected) {
  const Bytes good = records({{"name", "data"}});
  struct Case {
    const char* what;
    Bytes stream;
  };
  Bytes stray = good;
  stray.push_back(0x01);
  // A record is a 2-byte name length, the name, a 4-byte data length and the data, with lengths in
  // little-endian order. This one announces 9 name bytes and holds 2.
  Bytes name_past_end = {0x09, 0x00, 'a', 'b'};
  Bytes short_length = {0x01, 0x00, 'a', 0x02, 0x00, 0x00};
  // The data length says 5, but one byte follows.
  Bytes data_past_end = {0x01, 0x00, 'a', 0x05, 0x00, 0x00, 0x00, 'x'};
  const Case cases[] = {{"one stray byte after a record", stray},
                        {"name past the end", name_past_end},
                        {"fewer than 4 bytes for a data length", short_length},
                        {"data past the end", data_past_end}};
  for (const auto& c : cases) {
    const auto result = split_pack_records(c.stream);
    // A fatal check, since std::get on the wrong alternative would throw and lose the case's name.
    ASSERT_TRUE(std::holds_alternative<PackError>(result)) << c.what;
    EXPECT_EQ(std::get<PackError>(result).fault, PackFault::Malformed) << c.what;
    EXPECT_EQ(pack_error_message(std::get<PackError>(result)).rfind("data pack malformed: ", 0), 0u) << c.what;
  }
  // The same bytes without the stray one are accepted, so the first case fails because of that
  // byte alone.
  EXPECT_TRUE(std::holds_alternative<DataPack>(split_pack_records(good)));
}

TEST(PackFormat, TamperedOrShortBlobsFailTheIntegrityCheck) {
  const Bytes blob = seal(records({{"db/db.json", "{\"missions\":[]}"}}));
  std::vector<std::pair<std::string, Bytes>> cases;
  // A blob is the nonce, then the ciphertext, then the tag. One bit is flipped in each part in
  // turn, and each flip must be noticed.
  Bytes nonce = blob;
  nonce[3] ^= 0x01;
  cases.emplace_back("nonce byte", nonce);
  Bytes cipher = blob;
  cipher[kPackNonceBytes + 2] ^= 0x80;
  cases.emplace_back("ciphertext byte", cipher);
  Bytes tag = blob;
  tag.back() ^= 0x01;
  cases.emplace_back("tag byte", tag);
  // One byte less than a nonce and a tag take together, so not even an empty ciphertext would fit.
  cases.emplace_back("shorter than nonce + tag", Bytes(blob.begin(), blob.begin() + kPackNonceBytes + kPackTagBytes - 1));
  cases.emplace_back("empty", Bytes{});
  for (const auto& [what, b] : cases) {
    const auto result = open_pack(b, test_key());
    ASSERT_TRUE(std::holds_alternative<PackError>(result)) << what;
    const auto& e = std::get<PackError>(result);
    EXPECT_EQ(e.fault, PackFault::Integrity) << what;
    EXPECT_EQ(pack_error_message(e).rfind("data pack failed integrity check: ", 0), 0u) << what;
  }
  // A key that differs in a single bit must not open the blob either.
  PackKey wrong = test_key();
  wrong[0] ^= 1;
  EXPECT_TRUE(std::holds_alternative<PackError>(open_pack(blob, wrong)));
}

TEST(PackFormat, GarbageOrTruncatedFramesFailToDecompress) {
  const Bytes frame = compress_pack(records({{"db/db.json", std::string(5000, 'x')}}), 3);
  const Bytes truncated(frame.begin(), frame.end() - 5);
  const Bytes garbage = bytes_of("this is not a zstandard frame");
  for (const Bytes* plain : {&truncated, &garbage}) {
    // The broken frame is encrypted properly, so it passes the integrity check and the fault can
    // only come from decompression.
    const auto result = open_pack(encrypt_pack(*plain, test_key()), test_key());
    ASSERT_TRUE(std::holds_alternative<PackError>(result));
    const auto& e = std::get<PackError>(result);
    EXPECT_EQ(e.fault, PackFault::Decompress);
    EXPECT_EQ(pack_error_message(e).rfind("data pack decompress: ", 0), 0u);
  }
}

TEST(PackFormat, KeyPiecesCombineByteWise) {
  std::array<std::uint8_t, 32> a{}, b{};
  for (int i = 0; i < 32; ++i) {
    a[i] = static_cast<std::uint8_t>(i);
    b[i] = static_cast<std::uint8_t>(0xF0 ^ (i * 3));
  }
  const PackKey k = combine_key_pieces(a, b);
  // The pieces are joined by XOR: for i = 1, 0x01 and 0xF3 give 0xF2.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(k[i], static_cast<std::uint8_t>(a[i] ^ b[i]));
}

TEST(PackedAssets, PathsAreRelativeToAssets) {
  DataPack pack;
  for (const char* name : {"assets/ui/frame.png", "assets/", "assets", "db/db.json", "assets/fonts/boldtext.ttf"}) {
    pack[name] = {};
  }
  const AssetSet set = build_packed_assets(pack);
  // The prefix removed is "assets/" with its slash: the bare "assets/" leaves an empty name, while
  // "assets" without the slash is left out like db/db.json.
  EXPECT_EQ(set, (AssetSet{"ui/frame.png", "", "fonts/boldtext.ttf"}));
  EXPECT_TRUE(set.count("ui/frame.png"));
  EXPECT_FALSE(set.count("assets/ui/frame.png"));
}

TEST(PackedAssets, NextUiAssetNameYieldsEachUiNameOnce) {
  DataPack pack;
  for (const char* name : {"assets/ui/frame.png", "assets/uix", "assets/ui", "assets/u", "assets/map/x.png",
                           "db/db.json", "assets/ui/topon.png"}) {
    pack[name] = {};
  }
  // A multiset, so a name yielded twice would show up as a difference.
  std::multiset<std::string> seen;
  std::vector<std::string> order;
  auto it = pack.cbegin();
  // Each call moves the iterator past the name it returns. The match is on "assets/ui" without a
  // closing slash, so "assets/uix" counts and "assets/u" does not.
  while (auto name = next_ui_asset_name(it, pack.cend())) {
    seen.insert(*name);
    order.push_back(*name);
  }
  EXPECT_EQ(seen, (std::multiset<std::string>{"assets/ui/frame.png", "assets/uix", "assets/ui", "assets/ui/topon.png"}));
  // The names come in the map's own visiting order.
  std::vector<std::string> expected;
  for (const auto& [name, _] : pack)
    if (seen.count(name)) expected.push_back(name);
  EXPECT_EQ(order, expected);
  // At the end of the map, asking again still gives nothing.
  EXPECT_FALSE(next_ui_asset_name(it, pack.cend()).has_value());
}

// The real pack tool writes what the reader reads.
TEST(PackTool, RoundTripThroughTheTool) {
  test::TempDir dir;
  const auto assets = dir.path() / "assets";
  std::filesystem::create_directories(assets / "ui");
  // Each temporary stream closes at the end of its statement, so the files are complete before the
  // tool reads them.
  std::ofstream(assets / "ui" / "frame.png") << "PNGDATA";
  std::ofstream(assets / "b.txt") << "bee";
  std::ofstream(dir.path() / "db.json") << "{\"ticker\":[]}";
  const auto out = dir.path() / "pack.bin";
  std::string key_hex;
  const PackKey key = test_key();
  for (auto b : key) {
    char buf[3];
    // Two digits per byte, zero-padded: the first byte is 1 and must be written "01", or every
    // later digit would shift. The third char of the buffer holds the terminator.
    std::snprintf(buf, sizeof buf, "%02x", b);
    key_hex += buf;
  }
  const std::string cmd = "'" + test::pack_tool().string() + "' --key " + key_hex + " --out '" + out.string() +
                          "' --optional db/db.json='" + (dir.path() / "db.json").string() +
                          "' --optional missing='" + (dir.path() / "nope").string() + "' --tree assets='" +
                          assets.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const Bytes blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto result = open_pack(blob, key);
  ASSERT_TRUE(std::holds_alternative<DataPack>(result));
  const auto& pack = std::get<DataPack>(result);
  // Two files from the tree plus db.json. The optional file that does not exist is skipped without
  // making the tool fail.
  EXPECT_EQ(pack.size(), 3u);
  EXPECT_EQ(text_of(pack.at("assets/ui/frame.png")), "PNGDATA");
  EXPECT_EQ(text_of(pack.at("assets/b.txt")), "bee");
  EXPECT_EQ(text_of(pack.at("db/db.json")), "{\"ticker\":[]}");
}

// The pack built into this library opens with the build's key pieces.
TEST(EmbeddedPack, OpensAndHoldsTheFonts) {
  const DataPack& pack = data_pack();
  EXPECT_TRUE(pack.count("assets/fonts/generaltext.ttf"));
  EXPECT_TRUE(pack_has_asset("fonts/boldtext.ttf"));
  // pack_has_asset takes names relative to assets/, unlike the keys of the pack itself.
  EXPECT_FALSE(pack_has_asset("assets/fonts/boldtext.ttf"));
}

}  // namespace
}  // namespace korva
