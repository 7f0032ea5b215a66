// Reading values out of web API replies. A number counts only when it is a JSON
// integer that is not negative; a u32 field keeps the low 32 bits of a larger one;
// a text only when it is a JSON string. Anything else (missing, null, negative,
// fractional, another type, or a reply that is not an object) reads as 0 or empty,
// or as no id where an element needs one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korva {

// The error of a reply that is JSON but not the array a sweep expects.
inline constexpr std::string_view unexpected_shape_error = "unexpected response shape";
// The error of an empty array where the API always lists something.
inline constexpr std::string_view empty_reply_error = "unexpected empty reply";

// A message quotes at most this much of anything a reply holds.
inline constexpr std::size_t reply_quote_limit = 300;
// The text cut to at most `limit` bytes at a character boundary, with "..." after
// a cut.
std::string quote_excerpt(std::string_view text, std::size_t limit = reply_quote_limit);

// A reply body read as one JSON document, or the JSON reader's description of why
// it is not one (cut to reply_quote_limit: it can quote the reply).
struct WebJson {
  bool ok = false;
  nlohmann::json doc;
  std::string error;
};
WebJson read_web_json(std::string_view body);
// The same, when the document must be an array (else unexpected_shape_error).
WebJson read_web_array(std::string_view body);

// The member `key` of `value`, or null when `value` is not an object or lacks it.
const nlohmann::json* web_member(const nlohmann::json& value, std::string_view key);

std::optional<std::uint64_t> web_id(const nlohmann::json* value);
std::uint64_t web_u64(const nlohmann::json* value);
std::uint32_t web_u32(const nlohmann::json* value);
std::string web_text(const nlohmann::json* value);

}  // namespace korva
