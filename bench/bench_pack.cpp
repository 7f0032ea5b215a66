// Opens a data pack of about 30 MB of database text and image-like entries and
// compares it with the bare cost of decrypting and decompressing the same bytes.
// Then the program's own pack: opening it as built against the same entries with
// only the window chrome's three pictures, so the cost of the artwork shows.
#include <sodium.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "data_pack/data_pack.h"
#include "data_pack/pack_format.h"

using namespace korva;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

Bytes make_stream() {
  std::mt19937 rng(42);
  Bytes stream;
  // A database-like JSON text of ~20 MB.
  std::string db = "{\"map\":{\"systems\":{";
  for (int i = 0; db.size() < 20'000'000; ++i) {
    db += "\"" + std::to_string(30000000 + i) + "\":[\"System " + std::to_string(rng() % 100000) + "\"," +
          std::to_string(rng() % 1000 / 1000.0) + "," + std::to_string(rng() % 1000 / 1000.0) + ",0." +
          std::to_string(rng() % 10) + "," + std::to_string(20000000 + rng() % 1000) + "," +
          std::to_string(10000000 + rng() % 100) + "],";
  }
  db += "\"0\":[\"\",0,0,0,0,0]}}}";
  append_pack_record(stream, "db/db.json", Bytes(db.begin(), db.end()));
  // ~10 MB of image-like entries: smooth gradients with noise, so they compress a little.
  for (int n = 0; n < 400; ++n) {
    Bytes img(25'000);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>((i / 64) + (rng() % 8));
    append_pack_record(stream, "assets/icons/" + std::to_string(n) + ".png", img);
  }
  return stream;
}

// Best of five opens of the blob, in milliseconds.
double best_open_ms(const Bytes& blob, const PackKey& key) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = Clock::now();
    auto opened = open_pack(blob, key);
    best = std::min(best, ms_since(t0));
    if (!std::holds_alternative<DataPack>(opened)) return -1;
  }
  return best;
}

// The embedded pack's entries packed again as the pack tool does (level 12), all of
// them or all but the images other than the frame and the pin.
void embedded_pack_figures(const PackKey& key) {
  const DataPack& pack = data_pack();
  std::vector<std::string> names;
  for (const auto& [name, data] : pack) names.push_back(name);
  std::sort(names.begin(), names.end());
  Bytes all, chrome_only;
  std::size_t images = 0, image_bytes = 0;
  for (const std::string& name : names) {
    const Bytes& data = pack.at(name);
    append_pack_record(all, name, data);
    const bool image = name.starts_with("assets/") && name.ends_with(".png");
    if (image) ++images, image_bytes += data.size();
    if (!image || name == "assets/ui/frame.png" || name == "assets/ui/topon.png" || name == "assets/ui/topoff.png")
      append_pack_record(chrome_only, name, data);
  }
  const Bytes blob_all = encrypt_pack(compress_pack(all, 12), key);
  const Bytes blob_chrome = encrypt_pack(compress_pack(chrome_only, 12), key);
  const double t_all = best_open_ms(blob_all, key);
  const double t_chrome = best_open_ms(blob_chrome, key);
  double t_embedded = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = Clock::now();
    const DataPack loaded = load_data_pack();
    t_embedded = std::min(t_embedded, ms_since(t0));
  }
  std::printf("\nprogram pack: %zu entries, %zu images (%.2f MB of PNG), blob %.2f MB (embedded %.2f MB)\n",
              names.size(), images, image_bytes / 1e6, blob_all.size() / 1e6, embedded_pack_blob().size() / 1e6);
  std::printf("load_data_pack (embedded):                   %.2f ms\n", t_embedded);
  std::printf("open_pack, every entry:                      %.2f ms (blob %.2f MB)\n", t_all, blob_all.size() / 1e6);
  std::printf("open_pack, only frame and pin images:        %.2f ms (blob %.2f MB)\n", t_chrome,
              blob_chrome.size() / 1e6);
  std::printf("artwork's share: +%.2f ms (%.2fx)\n", t_all - t_chrome, t_all / t_chrome);
}

// A 67-byte frame a fuzzer found whose header claims 1.6 GB (tests/store/
// fuzz_finds_test.cpp keeps it too): how long the decoder takes to refuse it.
void huge_claim_figures() {
  const Bytes frame = {0x28, 0xb5, 0x2f, 0xfd, 0xa4, 0x02, 0x0a, 0x00, 0x64, 0x62, 0x2f, 0x64, 0x62, 0x2e, 0x6a, 0x73,
                       0x6f, 0x6e, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x7d, 0x13, 0x00, 0x61, 0x73, 0x73, 0x65, 0x74, 0x73,
                       0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xa4, 0xb5, 0x2f, 0xfd, 0x02, 0x00, 0x2f,
                       0x75, 0x69, 0x2f, 0x66, 0x72, 0x61, 0x6d, 0x0a, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x75,
                       0x00, 0x00, 0xf8};
  double best = 1e9;
  for (int round = 0; round < 20; ++round) {
    const auto t0 = Clock::now();
    const auto result = decompress_pack(frame);
    best = std::min(best, ms_since(t0));
    if (!std::holds_alternative<PackError>(result)) return;
  }
  std::printf("frame claiming 1.6 GB, refused in:            %.3f ms (first buffer %zu KB)\n", best,
              first_output_size(frame) / 1024);
}

}  // namespace

int main() {
  if (sodium_init() < 0) return 1;
  PackKey key{};
  randombytes_buf(key.data(), key.size());
  const Bytes stream = make_stream();
  const Bytes frame = compress_pack(stream, 3);
  const Bytes blob = encrypt_pack(frame, key);
  std::printf("pack: %.1f MB of entries, %.1f MB blob\n", stream.size() / 1e6, blob.size() / 1e6);

  double best_open = 1e9, best_floor = 1e9;
  for (int round = 0; round < 5; ++round) {
    auto t0 = Clock::now();
    auto opened = open_pack(blob, key);
    const double open_ms = ms_since(t0);
    if (!std::holds_alternative<DataPack>(opened)) return 1;

    // The floor: the bare decrypt into a copy and a one-shot decompress of the same bytes.
    t0 = Clock::now();
    Bytes copy(blob.begin() + kPackNonceBytes, blob.end());
    unsigned long long plain_len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(copy.data(), &plain_len, nullptr, copy.data(), copy.size(),
                                                   nullptr, 0, blob.data(), key.data()) != 0)
      return 1;
    Bytes out(stream.size());
    const std::size_t n = ZSTD_decompress(out.data(), out.size(), copy.data(), static_cast<std::size_t>(plain_len));
    if (ZSTD_isError(n) || n != stream.size()) return 1;
    const double floor_ms = ms_since(t0);
    best_open = std::min(best_open, open_ms);
    best_floor = std::min(best_floor, floor_ms);
  }
  std::printf("open_pack (decrypt + decompress + split): %.2f ms, %.0f MB/s\n", best_open,
              stream.size() / 1e3 / best_open);
  std::printf("floor (bare decrypt + decompress):        %.2f ms, %.0f MB/s\n", best_floor,
              stream.size() / 1e3 / best_floor);
  std::printf("ratio: %.2fx (target at most 1.30x)\n", best_open / best_floor);
  embedded_pack_figures(key);
  huge_claim_figures();
  return 0;
}
