/*
 * Tests one item against the three optional filters, for the choice lists, repairs and match list
 * alike.
 */
#include "views/industry/industry_predicates.h"

namespace korva {

bool industry_item_matches(const IndustryItem& item, const std::optional<std::string>& industry_class,
                           const std::optional<std::string>& industry_type,
                           const std::optional<std::string>& industry_subtype) {
  // An unset filter short-circuits before it is dereferenced; set ones compare exactly, including
  // case.
  return (!industry_class || *industry_class == item.class_) && (!industry_type || *industry_type == item.type) &&
         (!industry_subtype || *industry_subtype == item.subtype);
}

}  // namespace korva
