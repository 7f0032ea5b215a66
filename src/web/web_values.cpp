#include "web/web_values.h"

namespace korva {

WebJson read_web_json(std::string_view body) {
  WebJson out;
  try {
    out.doc = nlohmann::json::parse(body.begin(), body.end());
    out.ok = true;
  } catch (const nlohmann::json::exception& e) {
    out.error = quote_excerpt(e.what());
  }
  return out;
}

WebJson read_web_array(std::string_view body) {
  WebJson out = read_web_json(body);
  if (out.ok && !out.doc.is_array()) {
    out.ok = false;
    out.error = unexpected_shape_error;
  }
  return out;
}

std::string quote_excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t cut = limit;
  // Back to the first byte of a character (continuation bytes are 10xxxxxx).
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

const nlohmann::json* web_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// The reader keeps non-negative integers as unsigned; negative ones, fractions,
// exponent forms and integers past 64 bits are stored otherwise.
std::optional<std::uint64_t> web_id(const nlohmann::json* value) {
  if (!value || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

std::uint64_t web_u64(const nlohmann::json* value) { return web_id(value).value_or(0); }

std::uint32_t web_u32(const nlohmann::json* value) { return static_cast<std::uint32_t>(web_u64(value)); }

std::string web_text(const nlohmann::json* value) {
  if (!value || !value->is_string()) return {};
  return value->get<std::string>();
}

}  // namespace korva
