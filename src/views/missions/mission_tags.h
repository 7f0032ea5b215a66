// The tag icons of missions, pockets and enemy groups: one pack image per known tag
// key with its hover text, in a row that wraps at the available width.
#pragma once
#include <optional>
#include <string>

#include "database/shared_readers.h"

namespace korva {

// The icons side by side from the cursor; the mission row passes its blitz method.
void draw_tag_icons(const TextList& tags, float size, const std::optional<std::string>* blitz = nullptr);
// The same icons kept inside the available width, flush right when `right_aligned`.
void show_tag_row(const TextList& tags, float size, const std::optional<std::string>* blitz = nullptr,
                  bool right_aligned = false);

}  // namespace korva
