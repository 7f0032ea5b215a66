#include "feeds/character_import.h"

#include <utility>

#include "feeds/job_thread.h"
#include "feeds/web_client.h"
#include "feeds/web_values.h"
#include "store/pilot_store.h"
#include "store/store_operations.h"

namespace korva {
namespace {

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view jpeg_start{"\xff\xd8\xff", 3};

std::string api_address(const std::string& path) { return std::string(web_api_base) + path; }

std::string character_path(std::uint64_t id) { return "/characters/" + std::to_string(id) + "/"; }
std::string corporation_path(std::uint64_t id) { return "/corporations/" + std::to_string(id) + "/"; }

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<ImageSize> png_dimensions(std::string_view b) {
  // The header chunk must come first: length 13, "IHDR", width, height.
  if (b.size() < 24 || big_endian(b, 8, 4) != 13 || b.substr(12, 4) != "IHDR") return std::nullopt;
  return ImageSize{big_endian(b, 16, 4), big_endian(b, 20, 4)};
}

// Walks the segments before the first frame header the decoder reads (baseline,
// extended or progressive), skipping only the segments it skips and stopping where
// it would stop, so both arrive at the same frame header.
std::optional<ImageSize> jpeg_dimensions(std::string_view b) {
  std::size_t i = 2;
  while (i < b.size()) {
    if (static_cast<unsigned char>(b[i]) != 0xFF) {
      ++i;
      continue;
    }
    while (i < b.size() && static_cast<unsigned char>(b[i]) == 0xFF) ++i;
    if (i >= b.size()) break;
    const unsigned marker = static_cast<unsigned char>(b[i++]);
    if (i + 2 > b.size()) break;
    const std::size_t length = big_endian(b, i, 2);
    if (length < 2 || i + length > b.size()) break;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      if (length < 7) break;
      return ImageSize{big_endian(b, i + 5, 2), big_endian(b, i + 3, 2)};
    }
    const bool skipped = marker == 0xC4 || marker == 0xDB || marker == 0xDD || marker == 0xFE ||
                         (marker >= 0xE0 && marker <= 0xEF);
    if (!skipped) break;  // scan data, the end, or a frame kind the decoder does not read
    i += length;
  }
  return std::nullopt;
}

// The profile from the character reply; the typed name stands in for a missing one.
CharProfile start_profile(std::uint64_t id, const nlohmann::json& character, const std::string& typed_name) {
  CharProfile p;
  p.id = id;
  const nlohmann::json* name = web_member(character, "name");
  p.name = name && name->is_string() ? name->get<std::string>() : typed_name;
  const std::string birthday = web_text(web_member(character, "birthday"));
  p.birthday = birthday.substr(0, birthday.find('T'));
  p.race_id = web_u32(web_member(character, "race_id"));
  p.bloodline_id = web_u32(web_member(character, "bloodline_id"));
  p.corporation_id = web_u64(web_member(character, "corporation_id"));
  p.bio = web_text(web_member(character, "description"));
  return p;
}

// A GET whose body is read as JSON; none on any failure.
std::optional<nlohmann::json> get_json(const std::string& url) {
  WebReply reply = web_get(url);
  if (!reply.ok) return std::nullopt;
  WebJson json = read_web_json(reply.body);
  if (!json.ok) return std::nullopt;
  return std::move(json.doc);
}

void add_start_corporation(CharProfile& p) {
  const std::optional<nlohmann::json> history = get_json(api_address(character_path(p.id) + "corporationhistory/"));
  if (!history || !history->is_array() || history->empty()) return;
  const std::optional<std::uint64_t> first_corp = web_id(web_member(history->back(), "corporation_id"));
  if (!first_corp) return;
  const std::optional<nlohmann::json> corp = get_json(api_address(corporation_path(*first_corp)));
  if (!corp) return;
  p.start_corp = web_text(web_member(*corp, "name"));
  p.start_corp_desc = web_text(web_member(*corp, "description"));
  p.start_corp_faction = web_u64(web_member(*corp, "faction_id"));
}

void add_current_corporation(CharProfile& p) {
  if (p.corporation_id == 0) return;
  const std::optional<nlohmann::json> corp = get_json(api_address(corporation_path(p.corporation_id)));
  if (corp) p.corp_name = web_text(web_member(*corp, "name"));
}

void add_portrait(CharProfile& p) {
  const WebReply reply =
      web_get(std::string(portrait_server_base) + "/characters/" + std::to_string(p.id) + "/portrait?size=256");
  if (reply.ok && portrait_acceptable(reply.body)) p.portrait.assign(reply.body.begin(), reply.body.end());
}

}  // namespace

std::string name_lookup_body(const std::string& name) {
  return nlohmann::json::array({name}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

NameLookup read_name_lookup(std::string_view body, const std::string& name) {
  NameLookup out;
  WebJson reply = read_web_json(body);
  if (!reply.ok) {
    out.error = "Failed to read JSON: " + reply.error;
    return out;
  }
  const nlohmann::json* characters = web_member(reply.doc, "characters");
  std::optional<std::uint64_t> id;
  if (characters && characters->is_array() && !characters->empty()) {
    id = web_id(web_member(characters->front(), "id"));
  }
  if (!id) {
    out.error = "no character named \"" + name + "\"";
    return out;
  }
  out.ok = true;
  out.id = *id;
  return out;
}

std::optional<ImageSize> image_dimensions(std::string_view bytes) {
  if (bytes.substr(0, png_signature.size()) == png_signature) return png_dimensions(bytes);
  if (bytes.substr(0, jpeg_start.size()) == jpeg_start) return jpeg_dimensions(bytes);
  return std::nullopt;
}

bool portrait_acceptable(std::string_view bytes) {
  if (bytes.size() > portrait_byte_limit) return false;
  const std::optional<ImageSize> size = image_dimensions(bytes);
  return size && size->width >= 1 && size->height >= 1 && size->width <= portrait_max_side &&
         size->height <= portrait_max_side;
}

ImportOutcome import_character(const std::string& name) {
  ImportOutcome out;
  WebReply lookup_reply = web_post_json(api_address("/universe/ids/"), name_lookup_body(name));
  if (!lookup_reply.ok) {
    out.error = std::move(lookup_reply.error);
    return out;
  }
  NameLookup lookup = read_name_lookup(lookup_reply.body, name);
  if (!lookup.ok) {
    out.error = std::move(lookup.error);
    return out;
  }
  WebReply character_reply = web_get(api_address(character_path(lookup.id)));
  if (!character_reply.ok) {
    out.error = std::move(character_reply.error);
    return out;
  }
  WebJson character = read_web_json(character_reply.body);
  if (!character.ok) {
    out.error = std::move(character.error);
    return out;
  }
  out.profile = start_profile(lookup.id, character.doc, name);
  add_start_corporation(out.profile);
  add_current_corporation(out.profile);
  add_portrait(out.profile);
  out.ok = true;
  return out;
}

void run_character_import(std::string name, Sender<ImportOutcome> tx) {
  ImportOutcome out = import_character(name);
  if (out.ok) {
    store_set_character(out.profile);
    save_pilot_store(true);
  }
  tx.send(std::move(out));
}

bool spawn_character_import(std::string name, Sender<ImportOutcome> tx) {
  return start_job_thread([name = std::move(name), tx = std::move(tx)]() mutable {
    run_character_import(std::move(name), std::move(tx));
  });
}

}  // namespace korva
