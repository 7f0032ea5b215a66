// The packed HISTORY texts against the lore matcher: an alias "the <one body>" names
// that body, but with the matcher's plural s it is a generic phrase ("the empires" are
// not the Amarr Empire), so no text may read as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_pack/data_pack.h"
#include "database/db.h"
#include "json/unicode_text.h"
#include "views/history/history_logic.h"
#include "views/history/lore_match.h"

namespace korva {
namespace {

bool is_alias(std::string_view text) {
  for (const LoreAlias& a : kLoreAliases)
    if (a.alias == text) return true;
  return false;
}

// What the HISTORY tab lays out with highlighted terms, line by line.
std::vector<std::string> history_lines(const Db& db) {
  std::vector<std::string> texts;
  for (const HistoryAge& age : db.history) {
    if (age.intro) texts.push_back(*age.intro);
    for (const HistoryEntry& entry : age.entries) {
      const SubnetSplit split = split_subnet_note(entry.text);
      texts.emplace_back(split.main);
      texts.emplace_back(split.note);
    }
  }
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
      lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
  }
  return lines;
}

TEST(LoreTexts, NoPluralOfAnAliasReadsAsItsTerm) {
  const auto& bytes = data_pack().at("db/db.json");
  auto read = read_db(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(read.ok());
  const Db& db = *read.value;
  std::vector<std::string> names_lower;
  for (const LoreEntity& e : db.lore) names_lower.push_back(to_lower(e.name));
  std::size_t terms = 0;
  for (const std::string& line : history_lines(db)) {
    for (const LoreMatch& m : match_lore_line(line, db.lore, names_lower, false).matches) {
      ++terms;
      const std::string text = to_lower(std::string_view(line).substr(m.start, m.end - m.start));
      const bool plural_of_the_one =
          text.rfind("the ", 0) == 0 && text.back() == 's' && is_alias(text.substr(0, text.size() - 1));
      EXPECT_FALSE(plural_of_the_one && !is_alias(text)) << '"' << text << "\" in: " << line;
    }
  }
  EXPECT_GT(terms, 20u);  // the texts do name lore terms
}

}  // namespace
}  // namespace korva
