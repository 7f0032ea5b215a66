#include "shell/font_registry.h"

#include <imgui_freetype.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
extern const std::uint8_t korva_font_sans_begin[];
extern const std::uint8_t korva_font_sans_end[];
extern const std::uint8_t korva_font_mono_begin[];
extern const std::uint8_t korva_font_mono_end[];
}

namespace korva {
namespace {

constexpr std::size_t kFamilies = 6;

struct FamilyRow {
  FontFamily family;
  std::string_view name;
  std::string_view pack_entry;  // empty: a built-in family
  float glyph_drop;             // glyphs moved down by this fraction of the size
};

constexpr std::array<FamilyRow, kFamilies> kFamilyTable{{
    {FontFamily::Proportional, "proportional", "assets/fonts/generaltext.ttf", 0.06f},
    {FontFamily::Monospace, "monospace", "", 0.0f},
    {FontFamily::Tabs, "tabs", "assets/fonts/tabstext.ttf", 0.0f},
    {FontFamily::Headers, "headers", "assets/fonts/headerstext.ttf", 0.0f},
    {FontFamily::Ticker, "ticker", "assets/fonts/tickertext.ttf", 0.0f},
    {FontFamily::Bold, "bold", "assets/fonts/boldtext.ttf", 0.0f},
}};

// The sizes each family is drawn at across the program's views; a size between
// two is drawn from the nearest one scaled.
constexpr float kProportionalSizes[] = {11, 13, 15, 17, 20, 24};
constexpr float kMonospaceSizes[] = {11, 13};
constexpr float kTabsSizes[] = {15};
constexpr float kHeadersSizes[] = {15};
constexpr float kTickerSizes[] = {13};
constexpr float kBoldSizes[] = {8, 9.5f, 11, 12.5f, 14, 15, 18, 20};

// Latin with its supplements and extensions, Greek, Cyrillic, general punctuation,
// currency, letter-like symbols, arrows, a few mathematical and geometric signs.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x1E00, 0x1EFF, 0x2000, 0x206F,
    0x20A0, 0x20BF, 0x2100, 0x214F, 0x2190, 0x21FF, 0x2212, 0x2212, 0x221E, 0x221E,
    0x2248, 0x2248, 0x2260, 0x2265, 0x2500, 0x257F, 0x25A0, 0x25FF, 0x2605, 0x2606,
    0x26A0, 0x26A0, 0x2713, 0x2718, 0xFFFD, 0xFFFD, 0,
};

struct Registry {
  std::array<std::vector<ImFont*>, kFamilies> fonts;  // one per baked size
  std::array<bool, kFamilies> loaded{};
  bool installed = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::size_t index_of(FontFamily family) { return static_cast<std::size_t>(family); }

std::span<const std::uint8_t> embedded_face(FontFamily family) {
  if (family == FontFamily::Monospace) {
    return {korva_font_mono_begin, static_cast<std::size_t>(korva_font_mono_end - korva_font_mono_begin)};
  }
  return {korva_font_sans_begin, static_cast<std::size_t>(korva_font_sans_end - korva_font_sans_begin)};
}

ImFont* add_face(ImFontAtlas& atlas, std::span<const std::uint8_t> bytes, float size, float drop, bool merge) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the pack and the executable hold the bytes
  config.MergeMode = merge;
  config.GlyphOffset = ImVec2(0.0f, std::round(drop * size * 100.0f) / 100.0f);
  config.PixelSnapH = true;
  return atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                    size, &config, kGlyphRanges);
}

}  // namespace

TextStyleSpec text_style(TextStyle style) {
  switch (style) {
    case TextStyle::Heading: return {24, FontFamily::Proportional};
    case TextStyle::Body: return {15, FontFamily::Proportional};
    case TextStyle::Button: return {15, FontFamily::Proportional};
    case TextStyle::Small: return {11, FontFamily::Proportional};
    case TextStyle::Monospace: return {13, FontFamily::Monospace};
  }
  return {15, FontFamily::Proportional};
}

std::string_view font_family_name(FontFamily family) { return kFamilyTable[index_of(family)].name; }
std::string_view font_family_pack_entry(FontFamily family) { return kFamilyTable[index_of(family)].pack_entry; }

std::span<const float> baked_font_sizes(FontFamily family) {
  switch (family) {
    case FontFamily::Proportional: return kProportionalSizes;
    case FontFamily::Monospace: return kMonospaceSizes;
    case FontFamily::Tabs: return kTabsSizes;
    case FontFamily::Headers: return kHeadersSizes;
    case FontFamily::Ticker: return kTickerSizes;
    case FontFamily::Bold: return kBoldSizes;
  }
  return kProportionalSizes;
}

float nearest_baked_size(std::span<const float> sizes, float size) {
  float best = sizes.front();
  for (float s : sizes) {
    if (std::fabs(s - size) <= std::fabs(best - size)) best = s;
  }
  return best;
}

const ImWchar* baked_glyph_ranges() { return kGlyphRanges; }

void install_fonts(ImFontAtlas& atlas, const DataPack& pack) {
  Registry& r = registry();
  r = Registry{};
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  for (const FamilyRow& row : kFamilyTable) {
    std::span<const std::uint8_t> own;
    if (!row.pack_entry.empty()) {
      if (auto it = pack.find(std::string(row.pack_entry)); it != pack.end() && !it->second.empty()) {
        own = it->second;
      }
    }
    const bool builtin = row.pack_entry.empty() || row.family == FontFamily::Proportional;
    r.loaded[index_of(row.family)] = builtin || !own.empty();
    if (!builtin && own.empty()) continue;  // answered by the proportional family
    for (float size : baked_font_sizes(row.family)) {
      ImFont* font = nullptr;
      if (!own.empty()) {
        font = add_face(atlas, own, size, row.glyph_drop, false);
        add_face(atlas, embedded_face(FontFamily::Proportional), size, 0.0f, true);
      } else {
        font = add_face(atlas, embedded_face(row.family), size, 0.0f, false);
      }
      if (row.family == FontFamily::Monospace) {
        add_face(atlas, embedded_face(FontFamily::Proportional), size, 0.0f, true);
      }
      r.fonts[index_of(row.family)].push_back(font);
    }
  }
  atlas.Build();
  r.installed = true;
}

ImFont* font_for(FontFamily family, float size) {
  Registry& r = registry();
  if (!r.installed) return nullptr;
  std::size_t i = index_of(family);
  if (r.fonts[i].empty()) {
    family = FontFamily::Proportional;
    i = index_of(family);
  }
  const std::span<const float> sizes = baked_font_sizes(family);
  const float nearest = nearest_baked_size(sizes, size);
  for (std::size_t k = 0; k < sizes.size() && k < r.fonts[i].size(); ++k) {
    if (sizes[k] == nearest) return r.fonts[i][k];
  }
  return r.fonts[i].empty() ? nullptr : r.fonts[i].front();
}

ImFont* font_for(TextStyle style) {
  const TextStyleSpec spec = text_style(style);
  return font_for(spec.family, spec.size);
}

bool font_family_loaded(FontFamily family) {
  const Registry& r = registry();
  return r.installed && r.loaded[index_of(family)];
}

}  // namespace korva
