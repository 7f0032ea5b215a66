// The character import: turns a typed pilot name into a CharProfile from the game's
// web API (name lookup, character, corporation history, starting and current
// corporation) and its image server (portrait), stores the profile in the pilot
// store, saves with force, then sends exactly one ImportOutcome. A failure of the
// name lookup or of the character request sends its error text instead and leaves
// the store alone; later failures only leave their fields empty.
//
// Every request has the web client's time limits, so a stalled or trickling server
// ends the import with a message saying so. The JOURNAL can cancel an import: it
// then asks nothing more, stores nothing and sends nothing.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "feeds/messages.h"
#include "threads/channel.h"
#include "web/web_client.h"

namespace korva {

inline constexpr std::size_t portrait_byte_limit = 524'288;
inline constexpr std::uint32_t portrait_max_side = 512;

// The body of the name lookup: a JSON array holding the name as one JSON string.
std::string name_lookup_body(const std::string& name);

// A corporation's faction as its reply gives it: "enlisted_faction_id" where the
// schema has it, else "faction_id"; 0 when it has neither.
std::uint64_t corporation_faction(const nlohmann::json& corp);

// The id of the first character in a name-lookup reply, or the error text.
struct NameLookup {
  bool ok = false;
  bool unreadable = false;  // the reply was no JSON the reader takes
  std::uint64_t id = 0;
  std::string error;
};
NameLookup read_name_lookup(std::string_view body, const std::string& name);

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The picture size of PNG or JPEG bytes, read from their header without decoding
// the picture; none for any other bytes or a header the decoder would refuse.
std::optional<ImageSize> image_dimensions(std::string_view bytes);

// Whether fetched portrait bytes may be kept: at most 524,288 bytes, the PNG
// signature or the JPEG start bytes, and a header the decoder reads. The picture's
// pixel size is not judged here: the JOURNAL reads it from the header before it
// decodes and rejects a picture over portrait_max_side on either side.
bool portrait_acceptable(std::string_view bytes);

// What the JOURNAL says when a request of the import failed, in plain words: no
// address and none of the web library's words (a refused secure connection says
// so, and names the clock when the certificate is not valid yet by it).
std::string import_failure_words(const WebReply& reply);
inline constexpr std::string_view kImportUnreadable =
    "The game's servers sent an answer that could not be read: try the import again later.";

ImportCancel make_import_cancel();
// Raises it under the pilot store's lock, so an import either stored its profile
// before or stores nothing.
void cancel_character_import(const ImportCancel& cancel);

// Every request of the import and the profile they give, without touching the
// store and without sending; asks nothing more once `cancel` is raised.
ImportOutcome import_character(const std::string& name, const ImportCancel& cancel = nullptr);

// The whole job: import_character, then on success the profile stored and a forced
// save, then the one send (its failure is ignored); nothing of this once cancelled.
// `name` is already trimmed.
void run_character_import(std::string name, Sender<ImportOutcome> tx, ImportCancel cancel = nullptr);
bool spawn_character_import(std::string name, Sender<ImportOutcome> tx, ImportCancel cancel = nullptr);

}  // namespace korva
