/*
 * Checks that faction_colour matches whole names exactly: other letter case, a trailing space, an
 * empty name and an unlisted one all give the same grey.
 */
#include <gtest/gtest.h>

#include "ui/faction_colour.h"

namespace korva {
namespace {

TEST(FactionColour, ExactNamesOnly) {
  EXPECT_EQ(faction_colour("Amarr Empire"), rgb(201, 162, 39));
  EXPECT_EQ(faction_colour("ORE"), rgb(95, 180, 150));
  EXPECT_EQ(faction_colour("Mordu's Legion"), rgb(85, 140, 210));
  EXPECT_EQ(faction_colour("The Society of Conscious Thought"), rgb(130, 145, 205));
  for (const char* other : {"amarr empire", "Amarr Empire ", "", "Unknown"})
    EXPECT_EQ(faction_colour(other), rgb(160, 160, 160)) << other;
}

}  // namespace
}  // namespace korva
