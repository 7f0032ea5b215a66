// The strict one-pass JSON pull reader shared by the game database and the pilot
// store. A JsonReader walks one document; every read_json overload reads one value
// at the current position, moves past it and returns true, or records the first
// fault (text, line, column) and returns false. A fault ends the whole document.
//
// Strict JSON only: whitespace is space, tab, LF and CR; no byte-order mark,
// comments, trailing commas, single quotes, NaN/Infinity, leading plus or leading
// zeros; strings must be valid UTF-8 without raw control bytes or unpaired
// surrogate escapes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct JsonFault {
  std::string text;
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, counted in bytes
};

// What the next value is, judged by its first byte.
enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object, Invalid, End };

// One step through an array or object: another item follows, the container ended
// (its closing bracket is consumed and its depth level given back), or a fault.
enum class JsonStep : std::uint8_t { Item, End, Fault };

class JsonReader {
 public:
  // At most this many arrays and objects may be open at once; the document's own
  // value is the first.
  static constexpr int max_depth = 127;

  explicit JsonReader(std::string_view bytes);

  std::string_view bytes() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
  std::size_t offset() const { return static_cast<std::size_t>(cur_ - begin_); }
  int depth_left() const { return depth_left_; }
  bool failed() const { return failed_; }
  const JsonFault& fault() const { return fault_; }

  // Records a fault at a byte offset (the first fault wins) and returns false.
  bool fail_at(std::size_t offset, std::string text);
  bool fail(std::string text) { return fail_at(offset(), std::move(text)); }
  // "invalid type: <kind of the value here>, expected <expected>".
  bool fail_type(std::string_view expected);

  void skip_whitespace() { cur_ = skip_spaces(cur_); }
  // Skips whitespace and tells what the next value is (End at the end of input).
  JsonKind peek() {
    skip_whitespace();
    return cur_ < end_ ? kind_of(*cur_) : JsonKind::End;
  }
  static constexpr JsonKind kind_of(char c) {
    switch (c) {
      case 'n': return JsonKind::Null;
      case 't':
      case 'f': return JsonKind::Bool;
      case '"': return JsonKind::String;
      case '[': return JsonKind::Array;
      case '{': return JsonKind::Object;
      case '-': return JsonKind::Number;
      default: return c >= '0' && c <= '9' ? JsonKind::Number : JsonKind::Invalid;
    }
  }
  // After the document's value: only whitespace may follow.
  bool finish();

  // Scalars. Each skips leading whitespace first.
  bool read_null();
  bool read_bool(bool& out);
  bool read_string(std::string& out);
  // A plain unsigned integer up to `max`: no sign, fraction or exponent.
  // `expected` names the type in the fault text ("an unsigned 8-bit integer").
  bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected);
  // Any JSON number, correctly rounded; beyond the double range is a fault, an
  // underflow reads as zero of its sign.
  bool read_double(double& out);
  // A number for a tree value: integers that fit 64 bits stay integers.
  enum class NumberForm : std::uint8_t { Unsigned, Signed, Float };
  bool read_number(NumberForm& form, std::uint64_t& u, std::int64_t& i, double& d);

  // Containers. begin_* checks the kind (naming `expected` in the fault), consumes
  // the bracket and takes a depth level; the steps handle commas and the closing
  // bracket. `index` counts the items already read.
  bool begin_array(std::string_view expected);
  JsonStep array_step(std::size_t index) {
    // The common case inline: a value after the bracket or after a comma.
    const char* p = skip_spaces(cur_);
    if (index > 0) {
      if (p == end_ || *p != ',') return array_step_slow(index);
      p = skip_spaces(p + 1);
    }
    if (p == end_ || *p == ']') return array_step_slow(index);
    cur_ = p;
    return JsonStep::Item;
  }
  bool begin_object(std::string_view expected);
  // Reads the next key (escapes decoded) and its colon. The view stays valid until
  // the next read.
  JsonStep object_step(std::size_t index, std::string_view& key) {
    const char* p = skip_spaces(cur_);
    if (index > 0) {
      if (p == end_ || *p != ',') return object_step_slow(index, key);
      p = skip_spaces(p + 1);
    }
    if (p == end_ || *p != '"') return object_step_slow(index, key);
    cur_ = p;
    return read_key(key);
  }
  // For maps keyed by ids: the key, taken as it stands between its quotes (no
  // escape), must be the digit 0 alone or 1-9 followed by digits, within u64.
  JsonStep object_step_id(std::size_t index, std::uint64_t& id);
  // Byte offsets of the last key read and of the last closing bracket consumed.
  std::size_t key_offset() const { return key_offset_; }
  std::size_t close_offset() const { return close_offset_; }

  // Reads any value for its syntax only and drops it. Iterative and uncounted by the
  // depth limit, so any nesting is skipped without growing the call stack.
  bool skip_value();

 private:
  bool scan_string(std::string* out);
  bool scan_key(std::string_view& key);
  bool scan_number(const char*& num_end, bool& is_integer);
  bool scan_literal(std::string_view word);
  static constexpr bool is_json_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  bool step_comma(std::size_t index, char close, JsonStep& step);
  JsonStep array_step_slow(std::size_t index);
  JsonStep object_step_slow(std::size_t index, std::string_view& key);
  JsonStep read_key(std::string_view& key);  // at the opening quote of a key
  bool at_key();      // a key's opening quote is next
  bool take_colon() {  // whitespace and the colon after a key
    cur_ = skip_spaces(cur_);
    if (cur_ < end_ && *cur_ == ':') {
      ++cur_;
      return true;
    }
    return fail("expected `:`");
  }
  const char* skip_spaces(const char* p) const {
    while (p < end_ && is_json_space(*p)) ++p;
    return p;
  }
  bool decode_escape(const char*& p, std::string* out);
  bool enter();
  bool fail_number(const char* start, const char* stop, std::string_view expected);

  const char* begin_;
  const char* cur_;
  const char* end_;
  int depth_left_ = max_depth;
  bool failed_ = false;
  std::size_t key_offset_ = 0;
  std::size_t close_offset_ = 0;
  JsonFault fault_;
  std::string scratch_;          // decoded keys that hold escapes
  std::vector<char> skip_stack_;  // open containers while skipping
};

// Reads a whole document: whitespace, one value through `read_top`, whitespace,
// end of input.
template <class F>
bool read_document(JsonReader& r, F&& read_top) {
  r.skip_whitespace();
  return read_top(r) && r.finish();
}

}  // namespace korva
