// Long texts cut in the middle keep both ends, whole characters and the length asked.
#include <gtest/gtest.h>

#include "json/utf8.h"
#include "ui/middle_cut.h"

namespace korva {
namespace {

TEST(MiddleCut, KeepsBothEndsAndWholeCharacters) {
  const std::string mark(kMiddleCutMark);
  const struct {
    std::string text;
    std::size_t max;
    std::string cut;
  } cases[] = {
      {"/a/b/pilot.korva", 16, "/a/b/pilot.korva"},  // fits: as it is
      {"/a/b/pilot.korva", 7, "/a/" + mark + "rva"},
      {"/a/b/pilot.korva", 8, "/a/b" + mark + "rva"},  // the start gets the odd one
      {"abcdef", 1, mark},
      {"abcdef", 0, ""},
      {"", 3, ""},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9\xC3\xA9" + mark + "\xC3\xA9"},  // é: two bytes each
      {"ab\xFF\xFFyz", 5, "ab" + mark + "yz"},  // ill-formed bytes count one each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " to " + std::to_string(c.max));
    const std::string cut = cut_in_middle(c.text, c.max);
    EXPECT_EQ(cut, c.cut);
    if (is_valid_utf8(c.text)) { EXPECT_TRUE(is_valid_utf8(cut)); }
  }
}

}  // namespace
}  // namespace korva
