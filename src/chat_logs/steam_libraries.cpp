/*
 * Parses the text into a tree of nodes by recursive descent, then walks the tree and collects the
 * paths. The reader moves a single position forward through the text, and each nested block
 * continues from where its parent stopped. A syntax error at any depth returns through every
 * caller and discards the whole result, so no partial list comes out.
 */
#include "chat_logs/steam_libraries.h"

#include <memory>
#include <string>
#include <utility>

namespace korva {
namespace {

// One node of the text: a value, or a block of named children.
struct VdfNode {
  std::string value;
  // A vector keeps the text's order and repeated keys. The pointer is needed because VdfNode is
  // still incomplete here.
  std::vector<std::pair<std::string, std::unique_ptr<VdfNode>>> children;
  bool block = false;
};

// Bounds the recursion of read_block, and so the stack it uses: the root is depth 0, and a block
// at depth 33 fails the read.
constexpr int kMaxDepth = 32;

class VdfReader {
 public:
  explicit VdfReader(std::string_view text) : text_(text) {}

  // Reads children until the closing brace (or the end at the top level).
  bool read_block(VdfNode& into, int depth) {
    if (depth > kMaxDepth) return false;
    into.block = true;
    for (;;) {
      skip_space();
      // Running out of text is an error inside a block: for "a" { the inner call at depth 1
      // returns false and the outer call passes that on.
      if (pos_ == text_.size()) return depth == 0;
      if (text_[pos_] == '}') {
        ++pos_;
        return depth > 0;
      }
      std::optional<std::string> key = read_token();
      if (!key) return false;
      skip_space();
      if (pos_ == text_.size()) return false;
      auto child = std::make_unique<VdfNode>();
      if (text_[pos_] == '{') {
        ++pos_;
        if (!read_block(*child, depth + 1)) return false;
      } else {
        // A closing brace in the value's place makes read_token return nothing, so a key without a
        // value fails here too.
        std::optional<std::string> value = read_token();
        if (!value) return false;
        child->value = std::move(*value);
      }
      into.children.emplace_back(std::move(*key), std::move(child));
    }
  }

 private:
  void skip_space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // A quoted string with \\ \" \n \t escapes, or a bare word up to space or brace.
  std::optional<std::string> read_token() {
    if (pos_ >= text_.size() || text_[pos_] == '{' || text_[pos_] == '}') return std::nullopt;
    std::string out;
    // Callers skip space first and braces are refused above, so a bare word has at least one
    // character and read_block's loop moves on.
    if (text_[pos_] != '"') {
      while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '"') break;
        out.push_back(c);
        ++pos_;
      }
      return out;
    }
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c == '\\' && pos_ < text_.size()) {
        const char e = text_[pos_++];
        // Any other escaped character stands for itself, so D:\\Games in the text becomes
        // D:\Games.
        c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
      out.push_back(c);
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Text that parses but has no matching block gives an empty list, which differs from the nothing
// returned for a syntax error.
std::optional<std::vector<std::filesystem::path>> steam_library_folders(std::string_view vdf) {
  VdfNode root;
  VdfReader reader(vdf);
  if (!reader.read_block(root, 0)) return std::nullopt;
  std::vector<std::filesystem::path> folders;
  for (const auto& [name, node] : root.children) {
    if (!same_key(name, "libraryfolders") || !node->block) continue;
    for (const auto& [key, entry] : node->children) {
      if (entry->block) {
        for (const auto& [field, value] : entry->children)
          if (same_key(field, "path") && !value->block && !value->value.empty()) folders.emplace_back(value->value);
      } else if (all_digits(key) && !entry->value.empty()) {
        folders.emplace_back(entry->value);
      }
    }
  }
  return folders;
}

}  // namespace korva
