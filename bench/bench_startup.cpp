// Start-up: opening the pack, reading the database and building the application
// state, beside the bare floor of the same pack (decrypt + decompress) and the
// database read alone. Runs on the embedded pack and on a pack made here around a
// database document given as the first argument (for instance the synthetic one
// bench_read_db writes with KORVA_BENCH_DUMP=<file>).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "korva/key_pieces.h"
#include <imgui.h>

#include "data_pack/data_pack.h"
#include "data_pack/pack_format.h"
#include "shell/app_constructor.h"
#include "text/font_registry.h"

using namespace korva;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

template <class F>
double best_of(int runs, F f) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, ms_since(t0));
  }
  return best;
}

std::string_view text_of(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

bool report(const char* what, std::span<const std::uint8_t> blob, const PackKey& key) {
  auto opened = open_pack(blob, key);
  auto* pack = std::get_if<DataPack>(&opened);
  if (pack == nullptr || !pack->contains("db/db.json")) {
    std::printf("%s: the pack does not open\n", what);
    return false;
  }
  const Bytes& db = pack->at("db/db.json");
  const int runs = 5;
  const double floor = best_of(runs, [&] {
    auto frame = decrypt_pack(blob, key);
    (void)decompress_pack(std::get<Bytes>(frame));
  });
  const double read = best_of(runs, [&] { (void)read_db(text_of(db)); });
  bool built = true;
  const double start = best_of(runs, [&] {
    auto p = open_pack(blob, key);
    auto app = build_app_from_pack(std::get<DataPack>(p), Store{}, "/tmp/bench_startup/pilot.korva");
    built = built && std::holds_alternative<App>(app);
  });
  std::printf("%s: %.1f MB blob, %.1f MB database\n", what, blob.size() / 1e6, db.size() / 1e6);
  std::printf("  floor (decrypt + decompress) %8.1f ms\n", floor);
  std::printf("  read_db alone                %8.1f ms\n", read);
  std::printf("  open + read_db + new state   %8.1f ms  = %.2fx (floor + read)  target <= 1.5x%s\n", start,
              start / (floor + read), built ? "" : "  (the state was not built)");
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("XDG_DATA_HOME", "/tmp/bench_startup", 1);
  const PackKey key = combine_key_pieces(keys::kPackKeyPieceA, keys::kPackKeyPieceB);
  report("embedded pack", embedded_pack_blob(), key);
  {
    // The whole constructor once, as the program runs it (first open of the pack
    // and the pilot file's read included).
    const auto t0 = Clock::now();
    App app = new_app();
    std::printf("  new_app, first call of the process: %.1f ms\n", ms_since(t0));
  }
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    // The fonts at a desktop scale: every family and size baked into one atlas, and
    // the pixels the window uploads (one channel); beside them the RGBA conversion
    // the window no longer makes.
    int width = 0, height = 0, fonts = 0;
    const double ms = best_of(3, [&] {
      ImFontAtlas atlas;
      install_fonts(atlas, data_pack(), scale);
      unsigned char* pixels = nullptr;
      atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
      fonts = atlas.Fonts.Size;
    });
    const double rgba = best_of(3, [&] {
      ImFontAtlas atlas;
      install_fonts(atlas, data_pack(), scale);
      unsigned char* pixels = nullptr;
      atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    });
    std::printf("  fonts at %.0f %%: %d baked, atlas %d x %d (%.1f MB one channel, %.1f MB as RGBA), %.1f ms; "
                "with the RGBA conversion %.1f ms (best of 3)\n",
                scale * 100, fonts, width, height, width * height / 1e6, width * height * 4 / 1e6, ms, rgba);
  }
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes db{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto first = open_pack(embedded_pack_blob(), key);
    Bytes stream;
    for (const auto& [name, bytes] : std::get<DataPack>(first)) {
      append_pack_record(stream, name, name == "db/db.json" ? db : bytes);
    }
    const Bytes blob = encrypt_pack(compress_pack(stream, 12), key);
    report(argv[1], blob, key);
  }
  return 0;
}
