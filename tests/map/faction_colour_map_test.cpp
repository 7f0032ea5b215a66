#include <gtest/gtest.h>

#include "map_data/faction_colour_map.h"

namespace korva {
namespace {

TEST(FactionMapColour, KnownVectors) {
  struct Case {
    std::uint64_t faction, region;
    Colour want;
  };
  const Case cases[] = {
      {0, 0, rgb(65, 86, 76)},
      {0, 1, rgb(157, 91, 133)},
      {500001, 10000002, rgb(65, 111, 121)},
      {500003, 10000043, rgb(212, 160, 52)},
      {500026, 10000030, rgb(116, 36, 29)},
      {500004, 10000032, rgb(66, 185, 124)},
  };
  for (const auto& c : cases) {
    const Colour got = faction_map_colour(c.faction, c.region);
    EXPECT_EQ(got, c.want) << c.faction << "/" << c.region << " gave " << int(got.r) << "," << int(got.g) << ","
                           << int(got.b);
  }
}

TEST(FactionMapColour, SharedRecipesAndHueEdges) {
  for (std::uint64_t region : {10000001ull, 10000043ull, 7ull}) {
    EXPECT_EQ(faction_map_colour(500003, region), faction_map_colour(500007, region));
    EXPECT_EQ(faction_map_colour(500003, region), faction_map_colour(500008, region));
    // Unlisted ids in the faction range take the default recipe, like 0.
    EXPECT_EQ(faction_map_colour(500012, region), faction_map_colour(0, region));
  }
  // Over many regions every hue (just below 0 for 500002, 360 and up for 500015)
  // still gives an opaque, in-range colour with a red-dominant sector.
  for (std::uint64_t region = 0; region < 2000; ++region) {
    const Colour low = faction_map_colour(500002, region);
    const Colour high = faction_map_colour(500015, region);
    EXPECT_GE(low.r, low.b);
    EXPECT_GE(high.r, high.g);
  }
}

}  // namespace
}  // namespace korva
