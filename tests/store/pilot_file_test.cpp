#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zstd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <variant>

#include "store/store_files.h"

#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store_fixture.h"

namespace korva {
namespace {

using test::read_bytes;
using test::sample_store;
using test::set_aside_copies;
using Bytes = std::vector<std::uint8_t>;

class PilotFile : public test::StoreTest {};

// Encrypts any plaintext under the pilot file's key, as a save would.
Bytes seal_raw(const Bytes& plain, bool right_key = true) {
  StoreKey key;
  build_store_key(key);
  if (!right_key) key.data()[5] ^= 0x40;
  Bytes out(kStoreNonceBytes + plain.size() + kStoreTagBytes);
  randombytes_buf(out.data(), kStoreNonceBytes);
  crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kStoreNonceBytes, nullptr, plain.data(), plain.size(),
                                             nullptr, 0, nullptr, out.data(), key.data());
  return out;
}

Bytes zstd_of(std::string_view text) {
  Bytes out(ZSTD_compressBound(text.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

Bytes sealed_record(const Store& s) {
  const auto json = write_store_json(s);
  return seal_raw(zstd_of(json));
}

Bytes flipped(Bytes b, std::size_t at) {
  b.at(at) ^= 0x01;
  return b;
}

void fill_slot(const Store& s) {
  auto guard = lock_shared_store();
  guard.slot() = s;
}

TEST_F(PilotFile, SaveThenLoadGivesTheRecordAndEverySaveHasItsOwnBytes) {
  fill_slot(sample_store());
  save_pilot_store_and_wait(true);
  const Bytes first = read_bytes(pilot_file());
  save_pilot_store_and_wait(true);
  const Bytes second = read_bytes(pilot_file());
  ASSERT_GT(first.size(), kStoreNonceBytes + kStoreTagBytes);
  EXPECT_EQ(first.size(), second.size());
  EXPECT_FALSE(std::equal(first.begin(), first.begin() + 24, second.begin()));          // nonce
  EXPECT_FALSE(std::equal(first.begin() + 24, first.end(), second.begin() + 24));       // ciphertext, tag
  EXPECT_TRUE(load_pilot_store() == sample_store());
  test::write_bytes(pilot_file(), first);
  EXPECT_TRUE(load_pilot_store() == sample_store());
  EXPECT_EQ(test::folder_names(data_dir()), std::vector<std::string>{"pilot.korva"});
}

TEST_F(PilotFile, FilesAreTheOwnersOnly) {
  fill_slot(sample_store());
  save_pilot_store_and_wait(true);
  struct stat st {};
  ASSERT_EQ(::stat(pilot_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(data_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

struct BadFile {
  const char* name;
  std::function<Bytes()> bytes;
};

// Every pilot file that is there but does not open gives the empty record, keeps
// the older files out of it, and is left where it is, held: nothing is saved over it
// until the player starts afresh, which keeps it aside byte for byte.
TEST_F(PilotFile, FilesThatDoNotOpenGiveTheEmptyRecordAndAreHeld) {
  const Bytes good = sealed_record(sample_store());
  const std::string json = write_store_json(sample_store());
  const Bytes frame = zstd_of(json);
  const BadFile cases[] = {
      {"0 bytes", [] { return Bytes{}; }},
      {"23 bytes", [] { return Bytes(23, 0x5a); }},
      {"24 bytes", [] { return Bytes(24, 0x5a); }},
      {"39 bytes", [] { return Bytes(39, 0x5a); }},
      {"nonce byte flipped", [&] { return flipped(good, 3); }},
      {"ciphertext byte flipped", [&] { return flipped(good, 24 + good.size() / 3); }},
      {"tag byte flipped", [&] { return flipped(good, good.size() - 1); }},
      {"wrong key", [&] { return seal_raw(frame, false); }},
      {"not zstd", [&] { return seal_raw(Bytes(json.begin(), json.end())); }},
      {"empty plaintext", [&] { return seal_raw({}); }},
      {"frame cut short", [&] { return seal_raw(Bytes(frame.begin(), frame.end() - 5)); }},
      {"garbage after the frame", [&] {
         Bytes f = frame;
         f.push_back(0x17);
         return seal_raw(f);
       }},
      {"JSON the reader rejects", [] { return seal_raw(zstd_of(R"({"market":-1})")); }},
      {"not JSON", [] { return seal_raw(zstd_of("pilot")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data_dir());
    test::write_text(data_dir() / "notes.json", R"({"a":"b"})");
    const Bytes bad = c.bytes();
    test::write_bytes(pilot_file(), bad);
    reset_shared_store_for_tests();
    EXPECT_TRUE(load_shared_pilot_store() == Store{});
    EXPECT_TRUE(pilot_file_status().does_not_open);
    EXPECT_TRUE(pilot_file_on_hold());
    fill_slot(sample_store());
    store_dirty = true;
    save_pilot_store_and_wait(false);
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::NotRead);
    EXPECT_EQ(read_bytes(pilot_file()), bad);
    EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
    // Started afresh: kept aside, and the next save writes a fresh file beside the copy.
    ASSERT_TRUE(start_pilot_file_afresh().has_value());
    const auto aside = set_aside_copies(pilot_file(), "unreadable");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), bad);
    save_pilot_store_and_wait(true);
    EXPECT_TRUE(load_pilot_store() == sample_store());
    EXPECT_EQ(read_bytes(aside[0]), bad);
  }
}

// A frame that unpacks past the bound is decoded only up to it (never gigabytes
// asked of memory) and is no pilot file: set aside in the data folder, left at a
// place of the player's. No save seals a record text the load would not unpack.
TEST_F(PilotFile, EnvelopesThatUnpackPastTheBoundAreNoPilotFiles) {
  // Against a bound of 1 MiB, the cases; the real bound below.
  constexpr std::size_t kBound = 1 << 20;
  constexpr std::uint32_t kBlock = 128 * 1024;
  constexpr std::uint32_t kBlocksToBound = kBound / kBlock;
  const auto frames = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  Bytes cut_short = test::run_length_frame(2);
  cut_short.resize(cut_short.size() - 4);  // its last block
  const struct {
    const char* what;
    Bytes frame;
    std::optional<EnvelopeFault> fault;  // none: it opens
  } cases[] = {
      {"4 GiB of run-length blocks in 131 KB", test::run_length_frame(32768), EnvelopeFault::TooLarge},
      {"one byte past the bound", test::run_length_frame(kBlocksToBound, kBlock, 1), EnvelopeFault::TooLarge},
      {"past the bound over several frames",
       frames({test::run_length_frame(kBlocksToBound / 2), test::run_length_frame(kBlocksToBound / 2),
               test::run_length_frame(1, 1)}),
       EnvelopeFault::TooLarge},
      {"exactly the bound", test::run_length_frame(kBlocksToBound), std::nullopt},
      {"a frame cut short", cut_short, EnvelopeFault::Decompress},
  };
  StoreKey key;
  build_store_key(key);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto opened = open_store_envelope(seal_store_frame(c.frame, key), key, kBound);
    if (!c.fault) {
      ASSERT_TRUE(std::holds_alternative<std::string>(opened));
      EXPECT_EQ(std::get<std::string>(opened), std::string(kBound, 'a'));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<EnvelopeFault>(opened));
    EXPECT_EQ(std::get<EnvelopeFault>(opened), *c.fault);
  }

  // The 4 GiB file at the start: unpacked up to the real bound, no further, and held.
  const Bytes bomb = seal_store_frame(test::run_length_frame(32768), key);
  test::write_bytes(pilot_file(), bomb);
  EXPECT_TRUE(load_pilot_store() == Store{});
  EXPECT_EQ(pilot_file_status().why, "it unpacks to more than 256 MB, more than any pilot file holds");
  EXPECT_TRUE(pilot_file_status().does_not_open);
  EXPECT_EQ(read_bytes(pilot_file()), bomb);

  // The save's side: a sealer takes the text up to its bound, not a byte more.
  EnvelopeSealer sealer(0, kBound);
  const std::string piece(kBound / 4, '{');
  ASSERT_TRUE(sealer.begin());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(sealer.add(piece));
  EXPECT_FALSE(sealer.add("}"));
}

TEST_F(PilotFile, OnlyAMissingFileImportsTheOlderFiles) {
  test::write_text(data_dir() / "notes.json", R"({"a":"b"})");
  const Store imported = load_pilot_store();
  EXPECT_EQ(imported.notes.at("a"), "b");
  EXPECT_TRUE(test::folder_names(data_dir()) == std::vector<std::string>{"notes.json"});

  // Something at the pilot path that is not a readable file is set aside too.
  std::filesystem::create_directories(pilot_file() / "inside");
  EXPECT_TRUE(load_pilot_store() == Store{});
  const auto aside = set_aside_copies(pilot_file(), "unreadable");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(aside[0] / "inside"));
}

TEST_F(PilotFile, RepeatedFreshStartsKeepEveryCopy) {
  test::write_bytes(pilot_file(), Bytes(10, 1));
  load_pilot_store();
  ASSERT_TRUE(start_pilot_file_afresh().has_value());
  test::write_bytes(pilot_file(), Bytes(10, 2));
  load_pilot_store();
  ASSERT_TRUE(start_pilot_file_afresh().has_value());
  const auto aside = set_aside_copies(pilot_file(), "unreadable");
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_NE(read_bytes(aside[0]), read_bytes(aside[1]));
}

TEST_F(PilotFile, StartLoadsOnceAndSharesThatRecord) {
  const Bytes bad(30, 7);
  test::write_bytes(pilot_file(), bad);
  const Store mine = load_shared_pilot_store();
  EXPECT_TRUE(mine == Store{});
  EXPECT_TRUE(pilot_file_on_hold());
  {
    auto guard = lock_shared_store();
    ASSERT_TRUE(guard.slot().has_value());
    EXPECT_TRUE(*guard.slot() == mine);
  }
  // With a good file the private copy and the shared record are that file's record.
  reset_shared_store_for_tests();
  fill_slot(sample_store());
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  EXPECT_TRUE(load_shared_pilot_store() == sample_store());
  EXPECT_TRUE(lock_shared_store().record() == sample_store());
}

TEST_F(PilotFile, SaveWritesOnlyWhenForcedOrDirtyAndNeverFromAnEmptySlot) {
  save_pilot_store_and_wait(true);  // empty slot
  EXPECT_TRUE(test::folder_names(data_dir()).empty());

  fill_slot(sample_store());
  save_pilot_store_and_wait(false);  // not dirty
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));

  store_dirty = true;
  save_pilot_store_and_wait(false);
  EXPECT_TRUE(std::filesystem::exists(pilot_file()));
  EXPECT_FALSE(store_dirty);
}

TEST_F(PilotFile, FailedSaveKeepsTheOldFileAndStaysDirty) {
  fill_slot(sample_store());
  save_pilot_store_and_wait(true);
  const Bytes before = read_bytes(pilot_file());
  lock_shared_store().record().location = "Amarr";

  // The temporary file cannot be made (the disk is full).
  set_write_fault_hook([](const std::filesystem::path&) { return ENOSPC; });
  save_pilot_store_and_wait(true);
  set_write_fault_hook(nullptr);
  EXPECT_TRUE(store_dirty);
  EXPECT_EQ(read_bytes(pilot_file()), before);

  // The rename cannot replace what is at the pilot path.
  const auto elsewhere = scratch() / "elsewhere" / "pilot.korva";
  std::filesystem::create_directories(elsewhere / "x");
  ASSERT_TRUE(set_pilot_store_location(elsewhere));
  save_pilot_store_and_wait(false);  // the autosave retries
  EXPECT_TRUE(store_dirty);
  EXPECT_FALSE(std::filesystem::exists(temp_store_path(elsewhere)));
  EXPECT_TRUE(std::filesystem::is_directory(elsewhere / "x"));

  // Once the way is clear the retry writes the changed record.
  std::filesystem::remove_all(elsewhere);
  save_pilot_store_and_wait(false);
  EXPECT_FALSE(store_dirty);
  EXPECT_EQ(load_pilot_store().location, "Amarr");
}

// Each way a save can fail is told apart, and none of them touches the old file.
TEST_F(PilotFile, WriteFaultsAreToldApart) {
  const auto target = scratch() / "faults" / "pilot.korva";
  ASSERT_EQ(write_pilot_file(sample_store(), target), SaveFault::None);
  const Bytes before = read_bytes(target);
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::function<void()> arrange;
    SaveFault fault;
  };
  const auto blocker = scratch() / "blocker";
  const Case cases[] = {
      {"folder is a file", blocker / "sub" / "pilot.korva", [&] { test::write_text(blocker, "x"); },
       SaveFault::Folder},
      {"temporary file cannot be made", target,
       [&] { set_write_fault_hook([](const std::filesystem::path&) { return EROFS; }); }, SaveFault::TempFile},
      {"pilot path is a full folder", scratch() / "taken" / "pilot.korva",
       [&] { std::filesystem::create_directories(scratch() / "taken" / "pilot.korva" / "x"); }, SaveFault::Rename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_EQ(write_pilot_file(sample_store(), c.path), c.fault);
    set_write_fault_hook(nullptr);
  }
  EXPECT_EQ(read_bytes(target), before);
  // The engine is fine after its failures: the next write goes through.
  Store changed = sample_store();
  changed.location = "Dodixie";
  ASSERT_EQ(write_pilot_file(changed, target), SaveFault::None);
  EXPECT_EQ(load_pilot_file(target).location, "Dodixie");
}

// The record written in parallel pieces reads back like one written in one go,
// for records small and large, whatever fields are empty.
TEST_F(PilotFile, ParallelSaveOfLargeAndSparseRecords) {
  Store large = sample_store();
  large.character->portrait.assign(300 * 1024, 0);
  for (std::size_t i = 0; i < large.character->portrait.size(); ++i) {
    large.character->portrait[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  }
  for (std::uint64_t i = 0; i < 20000; ++i) {
    large.kills_now[30000000 + i] = {static_cast<std::uint32_t>(i), 1, 2};
    large.kills_avg[30000000 + i] = {static_cast<double>(i) / 7.0, 3};
    large.feeds["system_jumps"][30000000 + i] = i;
  }
  Store sparse;
  sparse.log_dir = "Ærø 東京";
  const Store empty;
  for (const Store* s : std::initializer_list<const Store*>{&large, &sparse, &empty}) {
    const auto path = scratch() / "parallel" / "pilot.korva";
    ASSERT_EQ(write_pilot_file(*s, path), SaveFault::None);
    EXPECT_TRUE(load_pilot_file(path) == *s);
  }
}

TEST_F(PilotFile, SaveWhileHoldingTheLockDoesNotWaitForItself) {
  auto guard = lock_shared_store();
  guard.slot() = sample_store();
  save_pilot_store(true);
  EXPECT_TRUE(store_dirty);
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
}

TEST(StoreKey, KeyIsBuiltFromItsPiecesAndWipedAfterUse) {
  StoreKey a, b;
  build_store_key(a);
  build_store_key(b);
  EXPECT_TRUE(std::equal(a.data(), a.data() + 32, b.data()));
  EXPECT_FALSE(std::all_of(a.data(), a.data() + 32, [](std::uint8_t x) { return x == 0; }));
  alignas(StoreKey) unsigned char raw[sizeof(StoreKey)];
  auto* k = new (raw) StoreKey;
  build_store_key(*k);
  k->~StoreKey();
  EXPECT_TRUE(std::all_of(raw, raw + 32, [](unsigned char x) { return x == 0; }));
}

}  // namespace
}  // namespace korva
