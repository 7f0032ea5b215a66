/*
 * Answers questions about the harness's last drawn frame and its window log, and yields pilot file
 * bytes, either read from disk or sealed from a record in memory.
 */
#include "support/notice_walk.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell/pilot_notices.h"
#include "store/store_envelope.h"
#include "store/store_json.h"

namespace korva::test {
namespace {

std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> sealed_pilot_bytes(const Store& record) {
  StoreKey key;
  build_store_key(key);
  return seal_store_envelope(write_store_json(record), key);
}

// Only the space character is dropped, from both sides; a tab or line break still counts.
bool shows(UiHarness& ui, std::string_view text) {
  return squeezed(ui.probe().all_text()).find(squeezed(std::string(text))) != std::string::npos;
}

bool offers(UiHarness& ui, std::string_view button) {
  return ui.probe().find_control(ControlKind::Button, button) != nullptr;
}

bool window_closed(UiHarness& ui) {
  const auto& log = ui.window().log;
  return std::find(log.begin(), log.end(), WindowCommandKind::Close) != log.end();
}

}  // namespace korva::test
