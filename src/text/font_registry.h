// The program's fonts: every (family, size) the program draws with is baked once
// into the GUI's font atlas from the data pack's fonts, with the embedded sans and
// mono faces behind them for glyphs a pack font lacks. A size between baked ones is
// drawn from the nearest baked font scaled: AddText(font_for(family, size), size, ...).
// Glyph advances are the faces' own, unrounded, so text set at any size is spaced
// as the face sets it at that size.
#pragma once
#include <span>
#include <string_view>

#include <imgui.h>

#include "data_pack/pack_format.h"

namespace korva {

enum class FontFamily { Proportional, Monospace, Tabs, Headers, Ticker, Bold };

// The five text styles (heading 24, body 15, button 15, small 11, monospace 13).
enum class TextStyle { Heading, Body, Button, Small, Monospace };
struct TextStyleSpec {
  float size;
  FontFamily family;
};
TextStyleSpec text_style(TextStyle style);

// The family's name as the program calls it ("tabs", "bold", ...).
std::string_view font_family_name(FontFamily family);
// The pack entry of a family's own font ("assets/fonts/tabstext.ttf"), or empty
// for the two built-in families.
std::string_view font_family_pack_entry(FontFamily family);

// The sizes baked for a family, ascending.
std::span<const float> baked_font_sizes(FontFamily family);
// The entry of `sizes` (ascending, not empty) nearest to `size`; ties go to the
// larger, since scaling down keeps glyphs sharper.
float nearest_baked_size(std::span<const float> sizes, float size);

// The code-point ranges baked for every font (zero-terminated pairs).
const ImWchar* baked_glyph_ranges();

// The whole pixels a font of `size` points is baked at on a display of
// `pixels_per_point` (1 on a 100 % desktop, 2 at 200 %).
float baked_pixel_size(float size, float pixels_per_point);

// Bakes every family and size into `atlas` (cleared first) from the fonts of `pack`
// and the embedded faces, builds the atlas and makes it the one `font_for` answers
// from. The pack's bytes must outlive the atlas. Interface thread only.
// Each font is baked at its size in the display's pixels and shown at its size in
// points (ImFont::Scale), so text is as sharp at 200 % as at 100 %, and the glyph
// advances stay the face's own at the point size.
void install_fonts(ImFontAtlas& atlas, const DataPack& pack, float pixels_per_point = 1.0f);
// The display scale the installed fonts were baked for.
float fonts_pixels_per_point();
// The installed fonts baked again from the same pack for another display scale.
// `keep` (a font of the old atlas, or null) becomes the same family and size in the
// new one. False (nothing done) before install_fonts.
bool rebake_fonts(ImFontAtlas& atlas, float pixels_per_point, ImFont*& keep);

// One glyph of `font` drawn at `size` with its pen at `pos`: unlike the GUI's own
// glyph drawing the pen's x is not rounded, so letters stand where their advances
// (the face's own, fractions kept) put them at every size.
void draw_glyph(ImDrawList& list, ImFont& font, float size, ImVec2 pos, ImU32 colour, ImWchar c);

// The family's font baked at the size nearest to `size`. A family whose pack font
// is missing answers with the proportional family. Null before install_fonts.
ImFont* font_for(FontFamily family, float size);
ImFont* font_for(TextStyle style);
// True when the family's own pack font was installed (always true for the
// proportional and monospace families once fonts are installed).
bool font_family_loaded(FontFamily family);

}  // namespace korva
