// The JOURNAL tab's two small windows: IMPORT CHARACTER (name field, IMPORT and
// CANCEL) and the DELETE RECORD warning.
#pragma once
#include <optional>
#include <string>

#include "feeds/channel.h"
#include "feeds/messages.h"

namespace korva {

// Starts the import of the trimmed name on a thread of its own, with a new channel
// replacing `import_rx`; nothing for a blank name. True when it started.
bool begin_character_import(const std::string& import_name, bool& import_pending, std::string& import_message,
                            std::optional<Receiver<ImportOutcome>>& import_rx, bool& import_window_open);

void show_import_panel(std::string& import_name, bool& import_pending, std::string& import_message,
                       std::optional<Receiver<ImportOutcome>>& import_rx, bool& import_window_open);
void show_delete_pilot_warning(bool& delete_window_open);

}  // namespace korva
