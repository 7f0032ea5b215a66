/*
 * Looks up a faction's display colour in a fixed table built at compile time. faction_colour
 * compares the given name with the entries in turn and returns the first match, or the shared
 * fallback colour when the table runs out.
 */
#include "ui/faction_colour.h"

#include <array>
#include <utility>

#include "ui/theme_colours.h"

namespace korva {
namespace {

// The size is written out: an added entry needs a larger count to compile, and a count left too
// large would leave entries with an empty name. The order does not affect the result, since whole
// names are compared.
constexpr std::array<std::pair<std::string_view, Colour>, 24> kFactionColours{{
    {"ORE", colours::faction_ore},
    {"Khanid", colours::faction_khanid},
    {"Jovians", colours::faction_jovians},
    {"CONCORD", colours::faction_concord},
    {"Guristas", colours::faction_guristas},
    {"Sleepers", colours::faction_sleepers},
    {"Serpentis", colours::faction_serpentis},
    {"Mercenaries", colours::faction_mercenaries},
    {"Triglavians", colours::faction_triglavians},
    {"Amarr Empire", colours::faction_amarr_empire},
    {"Angel Cartel", colours::faction_angel_cartel},
    {"Rogue Drones", colours::faction_rogue_drones},
    {"Caldari State", colours::faction_caldari_state},
    {"Blood Raiders", colours::faction_blood_raiders},
    {"Thukker Tribe", colours::faction_thukker_tribe},
    {"The Syndicate", colours::faction_the_syndicate},
    {"Mordu's Legion", colours::faction_mordus_legion},
    {"Sansha's Nation", colours::faction_sanshas_nation},
    {"Ammatar Mandate", colours::faction_ammatar_mandate},
    {"Minmatar Republic", colours::faction_minmatar_republic},
    {"Gallente Federation", colours::faction_gallente_federation},
    {"Equilibrium of Mankind", colours::faction_equilibrium_of_mankind},
    {"Servant Sisters of EVE", colours::faction_servant_sisters_of_eve},
    {"The Society of Conscious Thought", colours::faction_the_society_of_conscious_thought},
}};

}  // namespace

// Shortened names do not match: "Caldari" gets the fallback, "Caldari State" its own colour.
Colour faction_colour(std::string_view name) {
  for (const auto& [faction, colour] : kFactionColours)
    if (faction == name) return colour;
  return kFallbackFactionColour;
}

}  // namespace korva
