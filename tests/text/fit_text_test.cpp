// Texts fitted to a width: cuts in the middle and at the end measured in points, and
// texts naming paths laid into rows that never break inside a path.
#include <gtest/gtest.h>

#include "json/utf8.h"
#include "support/fake_measure.h"
#include "text/fit_text.h"

namespace korva {
namespace {

// Every character 5 wide at size 10.
RunStyle ten() {
  RunStyle style;
  style.size = 10;
  return style;
}

std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    rows.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  rows.push_back(text.substr(start));
  return rows;
}

TEST(FitText, CutsKeepWholeCharactersAndFitTheWidth) {
  test::HalfSizeMeasure measure;
  const std::string mark(kCutMark);
  const struct {
    std::string text;
    float width;
    std::string middle, end;
  } cases[] = {
      {"/a/b/pilot.korva", 80, "/a/b/pilot.korva", "/a/b/pilot.korva"},  // 16 characters: fits
      {"/a/b/pilot.korva", 79.9f, "/a/b/pi" + mark + "t.korva", "/a/b/pilot.kor" + mark},
      {"/a/b/pilot.korva", 40, "/a/b" + mark + "rva", "/a/b/pi" + mark},  // the start gets the odd one
      {"abcdef", 5, mark, mark},
      {"abcdef", 0, mark, mark},
      {"", 10, "", ""},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 20, "\xC3\xA9\xC3\xA9" + mark + "\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9" + mark},  // é: two bytes each
      {"the disk is full", 45, "the " + mark + "full", "the disk" + mark},  // no blank before the mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    const std::string middle = cut_in_middle_to_width(c.text, c.width, ten(), measure);
    const std::string end = cut_at_end_to_width(c.text, c.width, ten(), measure);
    EXPECT_EQ(middle, c.middle);
    EXPECT_EQ(end, c.end);
    EXPECT_TRUE(is_valid_utf8(middle));
    if (c.width >= 5) {
      EXPECT_LE(text_width(middle, ten(), measure), c.width);
      EXPECT_LE(text_width(end, ten(), measure), c.width);
    }
  }
}

// A path cut to a width keeps its file name whole where some of its start still fits.
TEST(FitText, APathKeepsItsFileName) {
  test::HalfSizeMeasure measure;
  const std::string mark(kCutMark);
  const struct {
    std::string path;
    float width;
    std::string cut;
  } cases[] = {
      {"/home/ria/Sync/pilot.korva", 200, "/home/ria/Sync/pilot.korva"},
      {"/home/ria/Sync/pilot.korva", 100, "/home/r" + mark + "/pilot.korva"},
      {"/home/ria/Sync/pilot.korva", 70, "/" + mark + "/pilot.korva"},
      {"/home/ria/Sync/pilot.korva", 65, "/home/" + mark + ".korva"},  // no room beside the name: both ends
      {"pilot.korva.replaced-20261216T111500Z", 100, "pilot.korv" + mark + "6T111500Z"},  // no folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_path_to_width(c.path, c.width, ten(), measure), c.cut) << c.path << " in " << c.width;
    EXPECT_LE(text_width(cut_path_to_width(c.path, c.width, ten(), measure), ten(), measure), c.width);
  }
}

// A path never breaks across rows: it moves down whole, or, wider than a row, is cut
// in the middle to the row's width; the words around it wrap as usual.
TEST(FitText, RowsNeverBreakInsideANamedPath) {
  test::HalfSizeMeasure measure;
  const std::string path = "/home/ria/EVE logs/pilot.korva";  // 30 characters, a blank inside
  const std::string text = "The pilot file is now " + path + ". It moved.";
  const std::string mark(kCutMark);
  const struct {
    float width;
    std::vector<std::string> rows;
    bool cut;
  } cases[] = {
      {400, {text}, false},
      {170, {"The pilot file is now", path + ". It", "moved."}, false},  // the path goes down whole
      {155, {"The pilot file is now", path + ".", "It moved."}, false},  // its full stop stays with it
      {100, {"The pilot file is", "now", "/home/" + mark + "/pilot.korva.", "It moved."}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const PathRows fitted = fit_naming_paths(text, {path}, c.width, ten(), measure);
    EXPECT_EQ(rows_of(fitted.text), c.rows);
    EXPECT_EQ(fitted.cut, c.cut);
    for (const std::string& row : rows_of(fitted.text)) EXPECT_LE(text_width(row, ten(), measure), c.width) << row;
  }
  // Two paths, a line feed of the text's own, and a path named twice.
  const std::string kept = "/home/ria/Sync/pilot.korva.replaced-20261216T111500Z";
  const PathRows two = fit_naming_paths("Kept as " + kept + "\nin " + path + " and " + path, {path, kept}, 200,
                                        ten(), measure);
  EXPECT_EQ(rows_of(two.text), (std::vector<std::string>{"Kept as", "/" + mark + "/pilot.korva.replaced-20261216T111500Z",
                                                         "in " + path + " and", path}));
  EXPECT_TRUE(two.cut);
  // Nothing named: the text as it is, its rows left to the label.
  EXPECT_EQ(fit_naming_paths("a b c", {}, 5, ten(), measure).text, "a\nb\nc");
  EXPECT_EQ(fit_naming_paths("", {path}, 50, ten(), measure).text, "");
}

}  // namespace
}  // namespace korva
