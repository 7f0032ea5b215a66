#include "database/shared_readers.h"

#include "json/json_codec.h"

namespace korva {

bool read_text_list(JsonReader& r, TextList& out) { return read_json(r, out); }
bool read_text_map(JsonReader& r, TextMap& out) { return read_json(r, out); }
bool read_id_text_map(JsonReader& r, IdTextMap& out) { return read_json(r, out); }
bool read_u8_number(JsonReader& r, std::uint8_t& out) { return read_json(r, out); }

std::string default_subnet_report() { return "Analysis Unavailable"; }

}  // namespace korva
