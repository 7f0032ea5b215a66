/*
 * Turns a marked-up string into one flat text with runs of style over it. The string loses its
 * wrapper, then its backslash escapes are decoded, and a single left-to-right scan splits it into
 * tags and the spans between them. Each span is appended in the style on top of the stack, and a
 * tag changes the stack or adds a line break. The order of decoding matters: escapes come before
 * the scan, so an escaped "<" can open a tag, while entities are decoded span by span after it, so
 * "&lt;b&gt;" shows as plain characters. Malformed input is kept as text or ignored, with no error
 * reported.
 */
#include "text/game_markup.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "data_pack/data_pack.h"
#include "json/unicode_text.h"
#include "json/utf8.h"
#include "text/text_scan.h"

namespace korva {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number written by `count` hexadecimal digits at s[at], if they all read.
std::optional<std::uint32_t> read_hex(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return std::nullopt;
  // Eight digits fill the 32 bits exactly; a larger count would push the first digits out.
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const int d = hex_value(s[at + k]);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

bool is_scalar_value(std::uint32_t v) { return v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF); }

// A plain decimal number: an optional sign, digits with at most one point, at
// least one digit; no exponent, no "inf" or "nan".
std::optional<float> read_plain_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    // from_chars takes no leading "+", so the sign is removed here and put back at the end. A
    // second sign then fails the digit check.
    s.remove_prefix(1);
  }
  bool digit = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // Rejects an empty value, a lone sign and a lone point.
  if (!digit) return std::nullopt;
  float v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // from_chars leaves v untouched when it reports a number out of range, so a huge one is set to
  // the largest float, which the clamp in apply_font_attributes brings down to 28.
  if (res.ec == std::errc::result_out_of_range) v = std::numeric_limits<float>::max();
  else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

// RRGGBB (opaque) or AARRGGBB (straight alpha), after white space and leading "#".
std::optional<Colour> read_markup_colour(std::string_view value) {
  std::string_view v = trim(value);
  while (!v.empty() && v.front() == '#') v.remove_prefix(1);
  if (v.size() == 6) {
    const auto rgb_value = read_hex(v, 0, 6);
    if (!rgb_value) return std::nullopt;
    // The casts keep the low byte of each shift: 78B4E6 gives 0x78, then 0x78B4 cut to 0xB4, then
    // 0xE6, which is rgb(120, 180, 230).
    return rgb(static_cast<std::uint8_t>(*rgb_value >> 16), static_cast<std::uint8_t>(*rgb_value >> 8),
               static_cast<std::uint8_t>(*rgb_value));
  }
  if (v.size() == 8) {
    const auto argb = read_hex(v, 0, 8);
    if (!argb) return std::nullopt;
    // Alpha is first in the text but last in Colour: 80FF0000 is red 255 with alpha 128.
    return Colour{static_cast<std::uint8_t>(*argb >> 16), static_cast<std::uint8_t>(*argb >> 8),
                  static_cast<std::uint8_t>(*argb), static_cast<std::uint8_t>(*argb >> 24)};
  }
  return std::nullopt;
}

// Removes any number of quotes of either kind from each end; the two ends need not match.
std::string_view strip_quotes(std::string_view v) {
  while (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
  return v;
}

void apply_font_attributes(std::string_view body, MarkupStyle& style) {
  const std::vector<std::string_view> words = split_words(body);
  // Word 0 is the tag's name. An unknown key or an unreadable value leaves what `style` inherited,
  // and of two readable values for one key the later wins.
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::size_t eq = words[w].find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = to_lower(words[w].substr(0, eq));
    const std::string_view value = strip_quotes(words[w].substr(eq + 1));
    if (key == "size") {
      if (const auto size = read_plain_decimal(value))
        style.size = *size < kMarkupMinSize ? kMarkupMinSize : (*size > kMarkupMaxSize ? kMarkupMaxSize : *size);
    } else if (key == "color") {
      if (const auto colour = read_markup_colour(value)) style.colour = *colour;
    }
  }
}

bool closes_style(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kClosing{"font", "loc", "url", "a", "b", "i", "u"};
  for (std::string_view n : kClosing)
    if (n == name) return true;
  return false;
}

// The style stack: the base is never removed; pushes past the limit are only counted.
class StyleStack {
 public:
  // The base makes top() valid from the start, and pop() keeps it there.
  explicit StyleStack(const MarkupStyle& base) { styles_.push_back(base); }
  const MarkupStyle& top() const { return styles_.back(); }
  void push(const MarkupStyle& style) {
    // The limit counts the base, so 255 nested styles are kept and the next is merely counted.
    if (styles_.size() < kMarkupStackLimit) {
      styles_.push_back(style);
    } else {
      ++uncounted_;
    }
  }
  void pop() {
    // Dropped styles are the innermost ones, so their closings must use up the count before a kept
    // style is removed.
    if (uncounted_ > 0) {
      --uncounted_;
    } else if (styles_.size() > 1) {
      styles_.pop_back();
    }
  }

 private:
  std::vector<MarkupStyle> styles_;
  std::size_t uncounted_ = 0;
};

void handle_tag(std::string_view body, RichText& out, StyleStack& stack) {
  const std::string lower = to_lower(body);
  // A view into `lower`, which has to outlive it. Attributes are read from `body` instead, in its
  // own case.
  std::string_view name = lower;
  const bool closing = !name.empty() && name.front() == '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  name = name.substr(0, first_word_length(name));

  if (closing) {
    // The name is not matched against the tag that opened the style: in "<b><i>x</b>y" the closing
    // tag removes the italic, and y is still bold.
    if (closes_style(name)) stack.pop();
    return;
  }
  if (name == "br") {
    // The break has a fixed size and colour whatever the current style, and leaves the stack
    // alone, as it has no closing tag.
    RunStyle line_break;
    line_break.size = kMarkupBreakSize;
    line_break.colour = kMarkupBreakColour;
    out.append("\n", line_break);
    return;
  }
  // Starting from a copy of the enclosing style lets nested tags add up.
  MarkupStyle style = stack.top();
  if (name == "font") {
    apply_font_attributes(body, style);
  } else if (name == "b") {
    style.bold = true;
  } else if (name == "i") {
    style.italic = true;
  } else if (name == "u") {
    style.underline = true;
  } else if (name == "a" || name == "url") {
    style.underline = true;
    style.colour = kMarkupLinkColour;
  }
  // A tag that changes nothing, such as loc, is pushed too, so that its closing tag has a level of
  // its own to remove.
  stack.push(style);
}

// trim(), with the usual case (ASCII ends) answered without walking the whole text.
std::string_view trim_markup(std::string_view s) {
  auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  while (!s.empty() && ascii(s.front()) && is_white_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && ascii(s.back()) && is_white_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // A byte from 0x80 up is part of a longer character and cannot be judged alone, so such an end
  // is left to trim().
  if (s.empty() || (ascii(s.front()) && ascii(s.back()))) return s;
  return trim(s);
}

}  // namespace

std::string unwrap_markup_text(std::string_view text) {
  std::string_view s = trim_markup(text);
  // At least three characters are needed so that the opening and closing quotes are two different
  // ones. For u'Hi' the size is 5, and the 2 characters from index 2 remain.
  if (s.size() >= 3 && s[0] == 'u' && (s[1] == '\'' || s[1] == '"') && s.back() == s[1]) s = s.substr(2, s.size() - 3);
  return std::string(s);
}

std::string decode_markup_escapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t slash = s.find('\\', i);
    if (slash == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, slash - i));
    i = slash;
    if (i + 1 >= s.size()) {
      out += '\\';  // a backslash as the last character stays
      break;
    }
    const char next = s[i + 1];
    switch (next) {
      // Both characters are consumed at once, so an escaped backslash followed by n gives a
      // backslash and an n, not a line feed.
      case '"': case '\'': case '\\': out += next; i += 2; continue;
      case 'n': out += '\n'; i += 2; continue;
      case 't': out += '\t'; i += 2; continue;
      // Dropped, so that an escaped \r\n becomes a single line feed.
      case 'r': i += 2; continue;
      default: break;
    }
    if (next == 'u' || next == 'x') {
      // \x also names a code point, not a raw byte: \xe9 is written as the two UTF-8 bytes of
      // U+00E9.
      const std::size_t digits = next == 'u' ? 4 : 2;
      const auto value = read_hex(s, i + 2, digits);
      if (value && is_scalar_value(*value)) {
        append_utf8(out, static_cast<char32_t>(*value));
        i += 2 + digits;
        continue;
      }
    }
    out += '\\';  // not an escape: the backslash stays, the next character is read normally
    ++i;
  }
  return out;
}

std::string decode_markup_entities(std::string_view s) {
  std::string out;
  append_decoded_entities(out, s);
  return out;
}

void append_decoded_entities(std::string& out, std::string_view s) {
  // The entities never overlap and none is a prefix of another, so one left-to-right
  // pass gives what replacing them one kind after another gives; "&amp;" is decoded
  // last in that order, so what it yields is never read again.
  static constexpr std::array<std::pair<std::string_view, char>, 7> kEntities{{
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}, {"&nbsp;", ' '}, {"&amp;", '&'},
  }};
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, amp - i));
    i = amp;
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      // compare() stops at the end of `s`, so an entity cut short there is simply unequal and
      // stays as text. Case matters.
      if (s.compare(i, entity.size(), entity) == 0) {
        // For "&amp;lt;" this writes "&" and goes on at "lt;", so the result is the text "&lt;"
        // and not "<".
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += '&';
      ++i;
    }
  }
}

namespace {

// Appends the text between two tags, its entities decoded, as one run.
void append_span_run(RichText& out, std::string_view span, const MarkupStyle& style, bool bold_packed) {
  if (span.empty()) return;
  RunStyle run;
  // Without the packed bold font, bold text is set in the proportional family.
  run.family = style.bold && bold_packed ? FontFamily::Bold : FontFamily::Proportional;
  run.size = style.size;
  run.colour = style.colour;
  run.italic = style.italic;
  run.underline = style.underline;
  // Run offsets are bytes of the decoded text, so the end is read after appending: "a &lt; b" has
  // 8 bytes but adds 5, and from 10 the run covers 10 to 15.
  const auto begin = static_cast<std::uint32_t>(out.text.size());
  append_decoded_entities(out.text, span);
  out.runs.push_back(TextRun{begin, static_cast<std::uint32_t>(out.text.size()), run});
}

}  // namespace

void append_markup_run(RichText& out, std::string& pending, const MarkupStyle& style, bool bold_packed) {
  append_span_run(out, pending, style, bold_packed);
  pending.clear();
}

RichText layout_game_markup(std::string_view text, float size, Colour colour, bool bold_packed) {
  const std::string decoded = decode_markup_escapes(unwrap_markup_text(text));
  const std::string_view d = decoded;
  RichText out;
  // Enough for the whole result, since each entity or break tag is longer than the character it
  // yields.
  out.text.reserve(d.size());
  StyleStack stack(MarkupStyle{size, colour, false, false, false});
  // The pending text is always the span since the last tag, so it is kept as a view.
  const std::size_t last_close = d.rfind('>');
  std::size_t i = 0;
  while (i < d.size()) {
    const std::size_t open = d.find('<', i);
    // With no ">" after this "<", the rest is plain text, as in "a < b". Comparing with the last
    // ">" spares a search to the end for every stray "<", and guarantees that the search for
    // `close` succeeds.
    if (open == std::string_view::npos || last_close == std::string_view::npos || last_close < open) break;
    const std::size_t close = d.find('>', open + 1);
    // The span before the tag must be appended first, while the stack still holds its style.
    append_span_run(out, d.substr(i, open - i), stack.top(), bold_packed);
    handle_tag(d.substr(open + 1, close - open - 1), out, stack);
    i = close + 1;
  }
  // No tag starts from here on.
  append_span_run(out, d.substr(std::min(i, d.size())), stack.top(), bold_packed);
  return out;
}

RichText layout_game_markup(std::string_view text, float size, Colour colour) {
  return layout_game_markup(text, size, colour, pack_has_asset("fonts/boldtext.ttf"));
}

}  // namespace korva
