// Which ore families the MINING filters let through.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/mining_records.h"

namespace korva {

struct MiningState;

struct SpaceClass {
  std::string_view label;
  std::string_view code;  // empty for "-", any space
};

// The SECURITY choices by selector 0..5.
inline constexpr SpaceClass space_class_table[6] = {
    {"High Sec", "hs"}, {"Low Sec", "ls"}, {"Null Sec", "ns"}, {"Wormhole", "wh"}, {"Pochven", "pv"}, {"-", ""},
};

// True when the family is found in the selector's space (5: any) and, when a
// mineral is given, refines into it.
bool ore_family_matches(const OreFamily& family, std::uint8_t selector, const std::optional<std::string>& mineral);
// True when any family of part.mining passes with the selector and part.mineral.
bool any_ore_family_matches(const MiningState& part, std::uint8_t selector);

}  // namespace korva
