// What the App keeps of the pilot file's state, so that no frame asks the disk or
// the store for it: taken from the store's memory at start and after each step that
// loads, moves, saves or erases the file; and which failed save is the player's to
// be told of.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace korva {

// The status of the last load, the hold, the erase's leftovers and the lock (memory only).
void note_pilot_file(App& app);

// LOCAL DATA's note and the paths it names (drawn whole, never broken inside one); it
// waits to be first shown, and goes a minute after that or at the next action on
// the card.
void set_pilot_path_note(App& app, std::string text, std::vector<std::string> paths = {});

// A move of the pilot file to `path` was tried; `before` is the last save's outcome
// from just before. The App's path follows a move that worked; a refused move's
// outcome is marked, as no save of the record failed.
void note_pilot_move(App& app, bool moved, const std::filesystem::path& path,
                     const std::optional<SaveOutcome>& before);

// The last save, when it failed in a way the window is to say: not a refused move's
// nor TRY AGAIN's write (each says so itself), not one refused while the file is on
// hold (the hold's notice says it). A save that wrote also marks the file as there.
std::optional<SaveOutcome> failed_save_to_tell(App& app);

// Where the player pressed Save (`pressed_at`, taken before the press's save is
// asked for): the failed save asked since, if any, as one line; a save asked since
// that wrote ends it. Saves asked before the press are not its own.
std::optional<std::string> failed_save_since(App& app, std::optional<std::chrono::steady_clock::time_point>& pressed_at);

}  // namespace korva
