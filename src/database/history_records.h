// The history timeline (ages with dated entries) and the named lore entities.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/shared_readers.h"

namespace korva {

// The functions below take JsonWriter by reference, so an incomplete type is enough here;
// history_records.cpp includes json_codec.h for the calls themselves.
struct JsonWriter;

struct HistoryEntry {
  std::string date;
  // Empty means that the entry gives no year, which stays distinct from a year of 0. The type
  // holds 0 to 65535, so a negative year cannot be stored.
  std::optional<std::uint16_t> year;
  std::string title;
  std::string text;
  std::string source;
  TextList entities;
  TextList themes;
  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

struct HistoryAge {
  std::string age;
  std::string time;
  std::optional<std::string> intro;
  std::vector<HistoryEntry> entries;
  friend bool operator==(const HistoryAge&, const HistoryAge&) = default;
};

struct LoreEntity {
  std::string name;
  std::string kind;
  std::string blurb;
  std::string faction;
  // Empty means no colour was given, which is not the same as black (0, 0, 0).
  std::optional<std::array<std::uint8_t, 3>> col;  // red, green, blue
  friend bool operator==(const LoreEntity&, const LoreEntity&) = default;
};

bool read_json(JsonReader& r, HistoryEntry& out);
bool read_json(JsonReader& r, HistoryAge& out);
bool read_json(JsonReader& r, LoreEntity& out);
void write_json(JsonWriter& w, const HistoryEntry& value);
void write_json(JsonWriter& w, const HistoryAge& value);
void write_json(JsonWriter& w, const LoreEntity& value);

}  // namespace korva
