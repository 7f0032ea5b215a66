#include "text/font_registry.h"

#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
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
// two is drawn from the nearest one scaled. Whole pixels only: the rasterizer
// renders a fractional size at the whole size below it. The shrinking bold names
// (12.5 down to 7.5 in steps of one) are never more than half a pixel from one.
constexpr float kProportionalSizes[] = {11, 13, 15, 17, 20, 24};
constexpr float kMonospaceSizes[] = {11, 13};
constexpr float kTabsSizes[] = {15};
constexpr float kHeadersSizes[] = {15};
constexpr float kTickerSizes[] = {13};
constexpr float kBoldSizes[] = {8, 9, 10, 11, 12, 13, 14, 15, 18, 20};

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
  const DataPack* pack = nullptr;  // what the fonts were baked from
  float pixels_per_point = 1.0f;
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

// `size` in pixels of the atlas.
ImFont* add_face(ImFontAtlas& atlas, std::span<const std::uint8_t> bytes, float size, float drop, bool merge) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the pack and the executable hold the bytes
  config.MergeMode = merge;
  config.GlyphOffset = ImVec2(0.0f, std::round(drop * size * 100.0f) / 100.0f);
  config.PixelSnapH = false;  // advances keep their fractions (set_face_advances)
  return atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                    size, &config, kGlyphRanges);
}

// FreeType faces over the fonts' bytes, opened once per font while the advances are set.
class Faces {
 public:
  Faces() { ok_ = FT_Init_FreeType(&library_) == 0; }
  ~Faces() {
    for (auto& [bytes, face] : faces_) FT_Done_Face(face);
    if (ok_) FT_Done_FreeType(library_);
  }
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;
  FT_Face face(const void* bytes, int size) {
    for (auto& [b, f] : faces_)
      if (b == bytes) return f;
    FT_Face face = nullptr;
    if (!ok_ || FT_New_Memory_Face(library_, static_cast<const FT_Byte*>(bytes), size, 0, &face) != 0) return nullptr;
    faces_.emplace_back(bytes, face);
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  bool ok_ = false;
  std::vector<std::pair<const void*, FT_Face>> faces_;
};

// The face's own advance of `c` at the size it was given (in pixels, sized as the
// atlas builder sizes it: ascender to descender), unhinted: it scales with the size, so a font drawn
// scaled to another size advances as the face does at that size.
bool size_face(FT_Face face, float size) {
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  request.height = static_cast<FT_Long>(std::lround(size * 64));
  return FT_Request_Size(face, &request) == 0;
}

// `face` sized with size_face first.
std::optional<float> face_advance(FT_Face face, ImWchar c) {
  const FT_UInt index = FT_Get_Char_Index(face, c);
  if (index == 0) return std::nullopt;
  FT_Fixed units = 0;  // read from the face's metrics table, without loading the outline
  if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0) return std::nullopt;
  return static_cast<float>(static_cast<double>(units) * static_cast<double>(face->size->metrics.x_scale) / (65536.0 * 64.0));
}

// The atlas builder rounds every advance to whole pixels of the hinted glyph; drawn
// scaled, those rounded widths are what made "Am arr" and lost spaces. Each glyph
// takes the advance of the face it came from (the first of the font's sources that
// holds it) instead.
void set_face_advances(ImFont& font, Faces& faces) {
  std::vector<FT_Face> sources;
  for (int i = 0; i < font.ConfigDataCount; ++i) {
    const ImFontConfig& config = font.ConfigData[i];
    FT_Face face = faces.face(config.FontData, config.FontDataSize);
    if (face != nullptr && size_face(face, font.FontSize)) sources.push_back(face);
  }
  for (ImFontGlyph& glyph : font.Glyphs) {
    if (glyph.Codepoint == '\t') continue;  // made from the space below
    for (FT_Face face : sources) {
      if (const std::optional<float> advance = face_advance(face, static_cast<ImWchar>(glyph.Codepoint))) {
        glyph.AdvanceX = *advance;
        break;
      }
    }
  }
  font.BuildLookupTable();
}

}  // namespace

void draw_glyph(ImDrawList& list, ImFont& font, float size, ImVec2 pos, ImU32 colour, ImWchar c) {
  const ImFontGlyph* glyph = font.FindGlyph(c);
  if (glyph == nullptr || !glyph->Visible) return;
  if (glyph->Colored) colour |= ~IM_COL32_A_MASK;
  const float scale = size >= 0 && font.FontSize > 0 ? size / font.FontSize : 1.0f;
  // Rows on whole pixels of the display; letters where their advances put them.
  const float pixels_per_point = ImGui::GetCurrentContext() != nullptr ? ImGui::GetIO().DisplayFramebufferScale.y : 1.0f;
  pos.y = pixels_per_point > 1.0f ? std::floor(pos.y * pixels_per_point) / pixels_per_point : std::floor(pos.y);
  list.PrimReserve(6, 4);
  list.PrimRectUV(ImVec2(pos.x + glyph->X0 * scale, pos.y + glyph->Y0 * scale),
                  ImVec2(pos.x + glyph->X1 * scale, pos.y + glyph->Y1 * scale), ImVec2(glyph->U0, glyph->V0),
                  ImVec2(glyph->U1, glyph->V1), colour);
}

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

float baked_pixel_size(float size, float pixels_per_point) {
  if (!(pixels_per_point > 0.0f)) pixels_per_point = 1.0f;
  return std::max(1.0f, std::round(size * pixels_per_point));
}

void install_fonts(ImFontAtlas& atlas, const DataPack& pack, float pixels_per_point) {
  Registry& r = registry();
  r = Registry{};
  r.pack = &pack;
  r.pixels_per_point = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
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
      const float pixels = baked_pixel_size(size, pixels_per_point);
      ImFont* font = nullptr;
      if (!own.empty()) {
        font = add_face(atlas, own, pixels, row.glyph_drop, false);
        add_face(atlas, embedded_face(FontFamily::Proportional), pixels, 0.0f, true);
      } else {
        font = add_face(atlas, embedded_face(row.family), pixels, 0.0f, false);
      }
      if (row.family == FontFamily::Monospace) {
        add_face(atlas, embedded_face(FontFamily::Proportional), pixels, 0.0f, true);
      }
      r.fonts[index_of(row.family)].push_back(font);
    }
  }
  atlas.Build();
  Faces faces;
  for (ImFont* font : atlas.Fonts) set_face_advances(*font, faces);
  // Shown at the point size it stands for: the toolkit's own text (FontSize x Scale)
  // and every explicit size (size / FontSize) come out in points.
  for (std::size_t i = 0; i < kFamilies; ++i) {
    const std::span<const float> sizes = baked_font_sizes(static_cast<FontFamily>(i));
    for (std::size_t k = 0; k < r.fonts[i].size() && k < sizes.size(); ++k) {
      ImFont& font = *r.fonts[i][k];
      font.Scale = sizes[k] / font.FontSize;
    }
  }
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

float fonts_pixels_per_point() { return registry().pixels_per_point; }

bool rebake_fonts(ImFontAtlas& atlas, float pixels_per_point, ImFont*& keep) {
  Registry& r = registry();
  if (!r.installed || r.pack == nullptr) return false;
  // Where `keep` stood among the baked fonts, to answer with its new self after.
  std::optional<std::pair<std::size_t, std::size_t>> place;
  for (std::size_t i = 0; i < kFamilies && !place; ++i)
    for (std::size_t k = 0; k < r.fonts[i].size(); ++k)
      if (r.fonts[i][k] == keep) place = std::make_pair(i, k);
  install_fonts(atlas, *r.pack, pixels_per_point);
  keep = place && place->second < r.fonts[place->first].size() ? r.fonts[place->first][place->second] : nullptr;
  return true;
}

ImFont* font_for(TextStyle style) {
  const TextStyleSpec chosen = text_style(style);
  return font_for(chosen.family, chosen.size);
}

bool font_family_loaded(FontFamily family) {
  const Registry& r = registry();
  return r.installed && r.loaded[index_of(family)];
}

}  // namespace korva
