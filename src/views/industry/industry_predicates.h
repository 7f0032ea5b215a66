// Which industry items the INDUSTRY filters let through.
#pragma once
#include <optional>
#include <string>

#include "database/industry_records.h"

namespace korva {

// True when every filter that is set equals the item's class, type and subtype.
bool industry_item_matches(const IndustryItem& item, const std::optional<std::string>& industry_class,
                           const std::optional<std::string>& industry_type,
                           const std::optional<std::string>& industry_subtype);

}  // namespace korva
