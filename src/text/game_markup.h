// Texts in the game's own markup (a pilot's biography): an optional u'...' wrapper,
// backslash escapes, tags (font, b, i, u, a, url, loc, br, ...) over a stack of
// styles, and character entities, turned into rich text on a base size and colour.
#pragma once
#include <string>
#include <string_view>

#include "text/colour.h"
#include "text/rich_text.h"

namespace korva {

inline constexpr Colour kMarkupLinkColour = rgb(120, 180, 230);
inline constexpr Colour kMarkupBreakColour = rgb(160, 160, 160);
inline constexpr float kMarkupBreakSize = 14.0f;
inline constexpr float kMarkupMinSize = 8.0f;
inline constexpr float kMarkupMaxSize = 28.0f;
// Styles nested deeper than this are counted but not kept: their changes are
// dropped and their closing tags only pop the count.
inline constexpr std::size_t kMarkupStackLimit = 256;

struct MarkupStyle {
  float size = 0;
  Colour colour;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const MarkupStyle&, const MarkupStyle&) = default;
};

// Never fails; an empty text gives an empty description. Bold runs use the bold
// family when `bold_packed` (the pack holds "fonts/boldtext.ttf").
RichText layout_game_markup(std::string_view text, float size, Colour colour, bool bold_packed);
// The same, asking the data pack about the bold font.
RichText layout_game_markup(std::string_view text, float size, Colour colour);

// Decodes the entities of the pending text and appends it as one run in the style,
// then empties it; an empty pending text appends nothing.
void append_markup_run(RichText& out, std::string& pending, const MarkupStyle& style, bool bold_packed);

// The steps before the tags, for tests: wrapper removal and escape decoding.
std::string unwrap_markup_text(std::string_view text);
std::string decode_markup_escapes(std::string_view text);
std::string decode_markup_entities(std::string_view text);
void append_decoded_entities(std::string& out, std::string_view text);

}  // namespace korva
