#include "ui/faction_colour.h"

#include <array>
#include <utility>

namespace korva {
namespace {

constexpr std::array<std::pair<std::string_view, Colour>, 24> kFactionColours{{
    {"ORE", rgb(95, 180, 150)},
    {"Khanid", rgb(155, 152, 165)},
    {"Jovians", rgb(90, 185, 140)},
    {"CONCORD", rgb(180, 200, 220)},
    {"Guristas", rgb(210, 150, 60)},
    {"Sleepers", rgb(95, 200, 200)},
    {"Serpentis", rgb(90, 175, 95)},
    {"Mercenaries", rgb(150, 150, 150)},
    {"Triglavians", rgb(200, 70, 45)},
    {"Amarr Empire", rgb(201, 162, 39)},
    {"Angel Cartel", rgb(200, 180, 120)},
    {"Rogue Drones", rgb(120, 165, 120)},
    {"Caldari State", rgb(110, 140, 165)},
    {"Blood Raiders", rgb(175, 45, 45)},
    {"Thukker Tribe", rgb(185, 95, 105)},
    {"The Syndicate", rgb(110, 155, 165)},
    {"Mordu's Legion", rgb(85, 140, 210)},
    {"Sansha's Nation", rgb(150, 95, 185)},
    {"Ammatar Mandate", rgb(170, 135, 70)},
    {"Minmatar Republic", rgb(176, 72, 62)},
    {"Gallente Federation", rgb(46, 150, 110)},
    {"Equilibrium of Mankind", rgb(210, 120, 55)},
    {"Servant Sisters of EVE", rgb(205, 190, 170)},
    {"The Society of Conscious Thought", rgb(130, 145, 205)},
}};

}  // namespace

Colour faction_colour(std::string_view name) {
  for (const auto& [faction, colour] : kFactionColours)
    if (faction == name) return colour;
  return kFallbackFactionColour;
}

}  // namespace korva
