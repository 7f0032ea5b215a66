// The small readers and value types that many database records share, and the one
// default text of the missions. The pilot store reads its notes with read_text_map
// and each portrait byte with read_u8_number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "json/hash_map.h"
#include "json/json_reader.h"

namespace korva {

using TextList = std::vector<std::string>;
using TextMap = HashMap<std::string, std::string>;
using IdTextMap = HashMap<std::uint64_t, std::string>;

bool read_text_list(JsonReader& r, TextList& out);
bool read_text_map(JsonReader& r, TextMap& out);
bool read_id_text_map(JsonReader& r, IdTextMap& out);
bool read_u8_number(JsonReader& r, std::uint8_t& out);

// "Analysis Unavailable": a mission's subnet report when the document has none.
std::string default_subnet_report();

}  // namespace korva
