// Opens a data pack of about 30 MB of database text and image-like entries and
// compares it with the bare cost of decrypting and decompressing the same bytes.
#include <sodium.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "shell/pack/pack_format.h"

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
  return 0;
}
