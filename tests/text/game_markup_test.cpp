#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/game_markup.h"

namespace korva {
namespace {

constexpr Colour kBase = rgb(226, 205, 165);
constexpr float kSize = 13.0f;

// A run as the tests spell it: text, size, colour and flags.
struct MRun {
  std::string text;
  float size = kSize;
  Colour colour = kBase;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const MRun&, const MRun&) = default;
};

std::ostream& operator<<(std::ostream& os, const MRun& r) {
  return os << "{\"" << r.text << "\" " << r.size << " (" << int(r.colour.r) << "," << int(r.colour.g) << ","
            << int(r.colour.b) << "," << int(r.colour.a) << ")" << (r.bold ? " b" : "") << (r.italic ? " i" : "")
            << (r.underline ? " u" : "") << "}";
}

std::vector<MRun> runs_of(std::string_view markup, bool bold_packed = true) {
  const RichText rich = layout_game_markup(markup, kSize, kBase, bold_packed);
  std::vector<MRun> runs;
  for (const TextRun& run : rich.runs) {
    const RunStyle& s = run.style;
    EXPECT_FLOAT_EQ(s.letter_spacing, 0.0f);
    runs.push_back(MRun{std::string(rich.run_text(run)), s.size, s.colour, s.family == FontFamily::Bold, s.italic,
                       s.underline});
  }
  return runs;
}

MRun bold(std::string text) { return MRun{std::move(text), kSize, kBase, true}; }
const MRun kBreak{"\n", 14.0f, rgb(160, 160, 160)};

TEST(GameMarkup, WrapperAndEscapes) {
  const std::pair<const char*, const char*> unwrap[] = {
      {"u'Hello'", "Hello"},
      {"  u\"Hello\"\n", "Hello"},
      {"\xC2\xA0 u'Hello'\t\xE3\x80\x80", "Hello"},  // Unicode white space at both ends
      {"\xC3\xA9 ", "\xC3\xA9"},
      {"u'", "u'"},
      {"u''", ""},
      {"u'Hello", "u'Hello"},
      {"u'Hello\"", "u'Hello\""},
      {"x'Hello'", "x'Hello'"},
  };
  for (const auto& [in, out] : unwrap) EXPECT_EQ(unwrap_markup_text(in), out) << in;

  const std::pair<const char*, const char*> escapes[] = {
      {R"(a\"b\'c\\d)", "a\"b'c\\d"},
      {R"(one\ntwo\tthree\rfour)", "one\ntwo\tthreefour"},
      {R"(caf\u00e9)", "caf\xC3\xA9"},
      {R"(\u20AC!)", "\xE2\x82\xAC!"},
      {R"(\uD800x)", R"(\uD800x)"},  // a surrogate is no character
      {R"(\u12)", R"(\u12)"},        // too few characters
      {R"(\u12G4)", R"(\u12G4)"},
      {R"(\xe9)", "\xC3\xA9"},
      {R"(\x4)", R"(\x4)"},
      {R"(\q)", R"(\q)"},
      {"end\\", "end\\"},
      {R"(\\n)", "\\n"},  // the escaped backslash is not read again
  };
  for (const auto& [in, out] : escapes) EXPECT_EQ(decode_markup_escapes(in), out) << in;

  EXPECT_EQ(runs_of("u'Hello'"), (std::vector<MRun>{{"Hello"}}));
  EXPECT_EQ(runs_of(""), std::vector<MRun>{});
  EXPECT_EQ(runs_of(R"(u'Line\nnext')"), (std::vector<MRun>{{"Line\nnext"}}));
}

TEST(GameMarkup, EntitiesInTheirOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"&lt;b&gt;", "<b>"},
      {"&quot;q&quot; &#39;s&apos;", "\"q\" 's'"},
      {"a&nbsp;b", "a b"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&&lt;", "&<"},
      {"&unknown; &", "&unknown; &"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_markup_entities(in), out) << in;

  // A "<" made by an entity starts no tag; an entity split by a tag stays.
  EXPECT_EQ(runs_of("&lt;b&gt;x"), (std::vector<MRun>{{"<b>x"}}));
  EXPECT_EQ(runs_of("&l<b>t;"), (std::vector<MRun>{{"&l"}, bold("t;")}));
}

TEST(GameMarkup, StackNestingAndStrayClosingTags) {
  MRun bold_italic{"x", kSize, kBase, true, true};
  // The closing b removes whatever is on top: the italic copy.
  EXPECT_EQ(runs_of("<b><i>x</b>y"), (std::vector<MRun>{bold_italic, bold("y")}));
  // An unknown tag's copy is removed only by one of the seven closing tags.
  EXPECT_EQ(runs_of("<b><p>x</p></b>y"), (std::vector<MRun>{bold("x"), bold("y")}));
  // Closing tags never remove the base.
  EXPECT_EQ(runs_of("</b></b>word<b>x"), (std::vector<MRun>{{"word"}, bold("x")}));
  // A stray "<" takes everything up to the next ">" as one unknown tag.
  EXPECT_EQ(runs_of("a <b<i>c</i>d"), (std::vector<MRun>{{"a "}, {"c"}, {"d"}}));
  // "<" with no ">" anywhere later is text.
  EXPECT_EQ(runs_of("a < b"), (std::vector<MRun>{{"a < b"}}));
  EXPECT_EQ(runs_of("<b>x</b> a < b"), (std::vector<MRun>{bold("x"), {" a < b"}}));
  // Links, underline, italics; loc pushes an unchanged copy that </loc> removes.
  // A tag is named by its first word as a whole: "url=y" is no "url".
  const MRun link{"site", kSize, rgb(120, 180, 230), false, false, true};
  EXPECT_EQ(runs_of("<a href=x>site</a><url>site</url><url=y>plain</url><u>z</u><loc>w</loc>v"),
            (std::vector<MRun>{link, link, {"plain"}, MRun{"z", kSize, kBase, false, false, true}, {"w"}, {"v"}}));
  // Tag names and attribute keys ignore case; values keep theirs.
  EXPECT_EQ(runs_of("<B>x</b><FONT SIZE=20 COLOR=#FFaa00>y</FONT></URL>z"),
            (std::vector<MRun>{bold("x"), MRun{"y", 20.0f, rgb(255, 170, 0)}, {"z"}}));
  // Without the bold font packed, bold text stays in the proportional family.
  EXPECT_EQ(runs_of("<b>x</b>", false), (std::vector<MRun>{{"x"}}));
}

TEST(GameMarkup, LineBreaks) {
  EXPECT_EQ(runs_of("one<br>two<BR >three"), (std::vector<MRun>{{"one"}, kBreak, {"two"}, kBreak, {"three"}}));
  // "br/" is an unknown opening tag (no break); "br /" is a break.
  EXPECT_EQ(runs_of("a<br/>b<br />c"), (std::vector<MRun>{{"a"}, {"b"}, kBreak, {"c"}}));
  // A break inside a style keeps the stack as it was.
  EXPECT_EQ(runs_of("<i>a<br>b</i>c"),
            (std::vector<MRun>{MRun{"a", kSize, kBase, false, true}, kBreak, MRun{"b", kSize, kBase, false, true}, {"c"}}));
}

TEST(GameMarkup, FontSizesAndColours) {
  struct Case {
    const char* tag;
    float size;
    Colour colour;
  };
  const Case cases[] = {
      {"<font size=40>", 28.0f, kBase},
      {"<font size=3>", 8.0f, kBase},
      {"<font size=-5>", 8.0f, kBase},
      {"<font size=12.5>", 12.5f, kBase},
      {"<font size=\"16\">", 16.0f, kBase},
      {"<font size=abc>", kSize, kBase},
      {"<font size=1e2>", kSize, kBase},
      {"<font size=inf>", kSize, kBase},
      {"<font size=>", kSize, kBase},
      {"<font size=99999999999999999999999999999999999999999>", 28.0f, kBase},
      {"<font size=10 size=20>", 20.0f, kBase},
      {"<font color=#ff0000>", kSize, rgb(255, 0, 0)},
      {"<font color='##00ff00'>", kSize, rgb(0, 255, 0)},
      {"<font color=00FF0000>", kSize, Colour{255, 0, 0, 0}},
      {"<font color=FFFF0000>", kSize, rgb(255, 0, 0)},
      {"<font color=80112233>", kSize, Colour{0x11, 0x22, 0x33, 0x80}},
      {"<font color=#fff>", kSize, kBase},
      {"<font color=12345G>", kSize, kBase},
      {"<font color=\xC3\xA9" "1234>", kSize, kBase},  // six bytes, one not ASCII
      {"<font color>", kSize, kBase},
      {"<font =red size=9>", 9.0f, kBase},
  };
  for (const Case& c : cases) {
    const auto runs = runs_of(std::string(c.tag) + "x</font>y");
    ASSERT_EQ(runs.size(), 2u) << c.tag;
    EXPECT_EQ(runs[0], (MRun{"x", c.size, c.colour})) << c.tag;
    EXPECT_EQ(runs[1], MRun{"y"}) << c.tag;
  }
}

TEST(GameMarkup, DeepNestingIsBounded) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 10000; ++i) deep += "</b>";
  deep += "y";
  EXPECT_EQ(runs_of(deep), (std::vector<MRun>{bold("x"), {"y"}}));

  // Past the limit, pushes are counted, so the closing tags still unwind in order.
  std::string mixed = "<i>";
  for (std::size_t i = 0; i < kMarkupStackLimit + 10; ++i) mixed += "<p>";
  mixed += "x";
  for (std::size_t i = 0; i < kMarkupStackLimit + 10; ++i) mixed += "</u>";
  mixed += "y</i>z";
  EXPECT_EQ(runs_of(mixed),
            (std::vector<MRun>{MRun{"x", kSize, kBase, false, true}, MRun{"y", kSize, kBase, false, true}, {"z"}}));
}

}  // namespace
}  // namespace korva
