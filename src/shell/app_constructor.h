// Builds the application state once at start from the game database in the data
// pack and the pilot's record.
#pragma once
#include <filesystem>
#include <string>
#include <variant>

#include "data_pack/pack_format.h"
#include "shell/app.h"

namespace korva {

// The steps after the database has been read: everything App derives from the
// database and the pilot's record. No files are touched.
App build_app(Db db, const Store& store, const std::filesystem::path& pilot_path);

// Reads "db/db.json" from the pack and builds the state; a missing or unreadable
// entry gives the start-up stop text instead.
std::variant<App, std::string> build_app_from_pack(const DataPack& pack, const Store& store,
                                                   const std::filesystem::path& pilot_path);

// The application constructor: the embedded pack and the pilot file read once (the
// same record also fills the shared store slot). A failure writes its stop text to
// standard error and ends the process with a failure status.
App new_app();

}  // namespace korva
