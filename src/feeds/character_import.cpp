#include "feeds/character_import.h"

#include <stb_image.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "threads/job_thread.h"
#include "web/web_client.h"
#include "web/web_values.h"
#include "web/web_words.h"

namespace korva {
namespace {

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view jpeg_start{"\xff\xd8\xff", 3};

std::string api_address(const std::string& path) { return std::string(web_api_base) + path; }

std::string character_path(std::uint64_t id) { return "/characters/" + std::to_string(id) + "/"; }
std::string corporation_path(std::uint64_t id) { return "/corporations/" + std::to_string(id) + "/"; }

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

bool cancelled(const ImportCancel& cancel) { return cancel && cancel->load(); }

// A GET whose body is read as JSON; none on any failure.
std::optional<nlohmann::json> get_json(const std::string& url, const ImportCancel& cancel) {
  if (cancelled(cancel)) return std::nullopt;
  WebReply reply = web_get(url);
  if (!reply.ok) return std::nullopt;
  WebJson json = read_web_json(reply.body);
  if (!json.ok) return std::nullopt;
  return std::move(json.doc);
}

void add_start_corporation(CharProfile& p, const ImportCancel& cancel) {
  const std::optional<nlohmann::json> history =
      get_json(api_address(character_path(p.id) + "corporationhistory/"), cancel);
  if (!history || !history->is_array() || history->empty()) return;
  const std::optional<std::uint64_t> first_corp = web_id(web_member(history->back(), "corporation_id"));
  if (!first_corp) return;
  const std::optional<nlohmann::json> corp = get_json(api_address(corporation_path(*first_corp)), cancel);
  if (!corp) return;
  p.start_corp = web_text(web_member(*corp, "name"));
  p.start_corp_desc = web_text(web_member(*corp, "description"));
  p.start_corp_faction = corporation_faction(*corp);
}

void add_current_corporation(CharProfile& p, const ImportCancel& cancel) {
  if (p.corporation_id == 0) return;
  const std::optional<nlohmann::json> corp = get_json(api_address(corporation_path(p.corporation_id)), cancel);
  if (corp) p.corp_name = web_text(web_member(*corp, "name"));
}

void add_portrait(CharProfile& p, const ImportCancel& cancel) {
  if (cancelled(cancel)) return;
  const WebReply reply =
      web_get(std::string(portrait_server_base) + "/characters/" + std::to_string(p.id) + "/portrait?size=256");
  if (reply.ok && portrait_acceptable(reply.body)) p.portrait.assign(reply.body.begin(), reply.body.end());
}

}  // namespace

std::uint64_t corporation_faction(const nlohmann::json& corp) {
  // The schema of the pinned date names it enlisted_faction_id; older ones faction_id.
  if (const nlohmann::json* enlisted = web_member(corp, "enlisted_faction_id")) return web_u64(enlisted);
  return web_u64(web_member(corp, "faction_id"));
}

std::string name_lookup_body(const std::string& name) {
  return nlohmann::json::array({name}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

NameLookup read_name_lookup(std::string_view body, const std::string& name) {
  NameLookup out;
  WebJson reply = read_web_json(body);
  if (!reply.ok) {
    out.unreadable = true;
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
  const bool png = bytes.substr(0, png_signature.size()) == png_signature;
  const bool jpeg = bytes.substr(0, jpeg_start.size()) == jpeg_start;
  if ((!png && !jpeg) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  // The decoder's own header reader: it reads only the header, allocates no
  // picture, and agrees with what the decoder would later make of the bytes.
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                            &height, &channels) == 0 ||
      width <= 0 || height <= 0) {
    return std::nullopt;
  }
  return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

bool portrait_acceptable(std::string_view bytes) {
  if (bytes.size() > portrait_byte_limit) return false;
  // The picture's size is judged where it is decoded (before decoding), so that a
  // picture too large can be reported there.
  return image_dimensions(bytes).has_value();
}

std::string import_failure_words(const WebReply& reply) {
  if (reply.held_back || reply.status == 420 || reply.status == 429)
    return "The game's servers asked for a pause: try the import again in a minute.";
  // A refused certificate is no silence of the servers: an inspecting proxy or
  // antivirus program, or a clock far off, stands between.
  if (reply.tls != WebTls::None) return std::string(tls_sentence(reply.tls));
  if (reply.status == 0)
    return "No answer from the game's servers (offline, or they did not answer in time): try the import again "
           "later.";
  if (reply.status >= 500) return "The game's servers could not answer the import: try again later.";
  if (reply.status >= 300) return "The game's servers refused the import's request.";
  return std::string(kImportUnreadable);  // an answer too large to read
}

ImportCancel make_import_cancel() { return std::make_shared<std::atomic<bool>>(false); }

void cancel_character_import(const ImportCancel& cancel) {
  if (!cancel) return;
  StoreGuard guard = lock_shared_store();
  cancel->store(true);
}

ImportOutcome import_character(const std::string& name, const ImportCancel& cancel) {
  ImportOutcome out;
  if (cancelled(cancel)) return out;
  WebReply lookup_reply = web_post_json(api_address("/universe/ids/"), name_lookup_body(name));
  if (!lookup_reply.ok) {
    out.message = import_failure_words(lookup_reply);
    out.error = std::move(lookup_reply.error);
    return out;
  }
  NameLookup lookup = read_name_lookup(lookup_reply.body, name);
  if (!lookup.ok) {
    // "no character named ..." is already plain; an unreadable answer is not.
    out.message = lookup.unreadable ? std::string(kImportUnreadable) : lookup.error;
    out.error = std::move(lookup.error);
    return out;
  }
  if (cancelled(cancel)) return out;
  WebReply character_reply = web_get(api_address(character_path(lookup.id)));
  if (!character_reply.ok) {
    out.message = import_failure_words(character_reply);
    out.error = std::move(character_reply.error);
    return out;
  }
  WebJson character = read_web_json(character_reply.body);
  if (!character.ok) {
    out.message = std::string(kImportUnreadable);
    out.error = std::move(character.error);
    return out;
  }
  out.profile = start_profile(lookup.id, character.doc, name);
  add_start_corporation(out.profile, cancel);
  add_current_corporation(out.profile, cancel);
  add_portrait(out.profile, cancel);
  out.ok = true;
  return out;
}

void run_character_import(std::string name, Sender<ImportOutcome> tx, ImportCancel cancel) {
  ImportOutcome out = import_character(name, cancel);
  if (out.ok) {
    bool stored = false;
    {
      StoreGuard guard = lock_shared_store();
      if (!cancelled(cancel)) {
        guard.record().character = out.profile;
        store_dirty.store(true, std::memory_order_release);
        stored = true;
      }
    }
    if (stored) save_pilot_store_and_wait(true);  // on disk before the result is sent
  }
  if (cancelled(cancel)) return;
  if (!out.ok) std::fprintf(stderr, "Character import failed: %s\n", out.error.c_str());
  tx.send(std::move(out));
}

bool spawn_character_import(std::string name, Sender<ImportOutcome> tx, ImportCancel cancel) {
  return start_job_thread([name = std::move(name), tx = std::move(tx), cancel = std::move(cancel)]() mutable {
    run_character_import(std::move(name), std::move(tx), std::move(cancel));
  });
}

}  // namespace korva
