// Hand-made planetary-industry records for the COLONIES tests.
#pragma once
#include <cstdint>
#include <vector>

#include "database/industry_records.h"

namespace korva::test {

// A commodity of that tier made from one unit of each input.
inline PiCommodity commodity(std::uint8_t tier, std::vector<std::uint64_t> inputs = {}) {
  PiCommodity c;
  c.tier = tier;
  for (std::uint64_t id : inputs) c.inputs.push_back(PiInput{id, 1});
  return c;
}

}  // namespace korva::test
