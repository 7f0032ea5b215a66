// What walks through the pilot file's notices and windows ask of a frame: the text it
// shows (wrapped rows joined), the buttons it offers, a path as a notice shows it and
// its whole form on hover, whether the window was closed; a file's bytes as they are
// on disk, and a record's as another computer seals them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_record.h"
#include "support/ui_harness.h"

namespace korva::test {

// The file's bytes, read past the program's own read hook.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
// A pilot file's bytes for a record, as another computer's KORVA-DB writes them:
// nothing in this process remembers them.
std::vector<std::uint8_t> sealed_pilot_bytes(const Store& record);
// Whether the last frame shows `text`, spaces aside (wrapped rows are recorded one by one).
bool shows(UiHarness& ui, std::string_view text);
// Whether the last frame drew a button of that label.
bool offers(UiHarness& ui, std::string_view button);
// Whether the program closed its window.
bool window_closed(UiHarness& ui);

}  // namespace korva::test
