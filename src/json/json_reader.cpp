/*
 * Reads a JSON text in place by moving cur_ through a byte range it does not own; callers pull
 * values out one at a time. A caller asks for a scalar, or opens a container with begin_array or
 * begin_object and then steps with a rising index until End, reading or skipping one value after
 * each Item. finish then checks that nothing but whitespace is left. A fault makes a call return
 * false or JsonStep::Fault, and the first one recorded stays in fault_ with its line and column.
 * The scan_ helpers check syntax, and the read_ methods add type and range checks on top of them.
 */
#include "json/json_reader.h"

#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/utf8.h"

namespace korva {
namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// Subtracting 1 sets the top bit of a zero byte, and ~v drops bytes whose top bit was already set.
// A borrow can also mark a 0x01 byte above a zero one, so the result tells that a zero byte
// exists, not which byte it is.
constexpr std::uint64_t has_zero_byte(std::uint64_t v) { return (v - ones) & ~v & highs; }

// True when one of the 8 bytes ends the plain run of a string: a quote, a
// backslash, a control byte or a non-ASCII byte. False positives only cost the
// byte-wise loop.
constexpr bool needs_attention(std::uint64_t w) {
  // XOR with a repeated character turns each match into a zero byte. The subtraction of 0x20 finds
  // control bytes in the same way, and the final `| w` lets the top bit of non-ASCII bytes
  // through.
  return ((((w - ones * 0x20) & ~w) | has_zero_byte(w ^ (ones * '"')) | has_zero_byte(w ^ (ones * '\\')) | w) &
          highs) != 0;
}

// Marks the bytes a string may hold without further checks: 0x20 to 0x7F except the quote and the
// backslash. Bytes from 0x80 up stay false so that they reach the UTF-8 check.
struct PlainTable {
  bool plain[256] = {};
  constexpr PlainTable() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainTable plain_bytes;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a non-hex character, so callers must test the sign before using the result as a
// digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* kind_word(JsonKind kind) {
  switch (kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "boolean";
    case JsonKind::Number: return "number";
    case JsonKind::String: return "string";
    case JsonKind::Array: return "array";
    case JsonKind::Object: return "object";
    default: return "value";
  }
}

// 10^22 is the largest power of ten that a double holds exactly. read_double indexes this table
// with the absolute exponent, so its limit of 22 must match the last entry.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// Only pointers are kept: the bytes must outlive the reader and every key view taken from them.
JsonReader::JsonReader(std::string_view bytes)
    : begin_(bytes.data()), cur_(bytes.data()), end_(bytes.data() + bytes.size()) {}

bool JsonReader::fail_at(std::size_t at, std::string text) {
  if (failed_) return false;
  failed_ = true;
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  if (at > size) at = size;
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (begin_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  fault_ = {std::move(text), line, at - line_start + 1};
  return false;
}

// Truncated input and bytes that start no value get their own messages, so "invalid type" is
// reported only when a value of another kind really begins here.
bool JsonReader::fail_type(std::string_view expected) {
  const JsonKind kind = peek();
  if (kind == JsonKind::End) return fail("unexpected end of input");
  if (kind == JsonKind::Invalid) return fail("expected value");
  return fail(std::string("invalid type: ") + kind_word(kind) + ", expected " + std::string(expected));
}

bool JsonReader::finish() {
  skip_whitespace();
  return cur_ == end_ || fail("trailing characters");
}

// Uses one level of the depth budget and steps over the opening bracket. step_comma gives the
// level back at the closing bracket, so the two must stay paired.
bool JsonReader::enter() {
  if (depth_left_ == 0) return fail("nesting too deep");
  --depth_left_;
  ++cur_;
  return true;
}

// The length test must come before memcmp, which would otherwise read past end_. The byte after
// the word is not examined: in "truex" the x is left for the next call, such as finish, to reject.
bool JsonReader::scan_literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - cur_) < word.size() || std::memcmp(cur_, word.data(), word.size()) != 0) {
    return fail("invalid literal");
  }
  cur_ += word.size();
  return true;
}

bool JsonReader::read_null() {
  if (peek() != JsonKind::Null) return fail_type("null");
  return scan_literal("null");
}

bool JsonReader::read_bool(bool& out) {
  if (peek() != JsonKind::Bool) return fail_type("a boolean");
  // The first byte decides which word to expect, so `out` is already set when a misspelled literal
  // then fails.
  out = *cur_ == 't';
  return scan_literal(out ? "true" : "false");
}

// Reuses the caller's buffer. After a fault it may hold the part decoded so far.
bool JsonReader::read_string(std::string& out) {
  if (peek() != JsonKind::String) return fail_type("a string");
  out.clear();
  return scan_string(&out);
}

// Expects `p` on the backslash and moves it past the whole escape, including both halves of a
// surrogate pair. A null `out` means check only. Apart from truncation right after the backslash,
// faults are reported at the backslash, hence the saved `at`.
bool JsonReader::decode_escape(const char*& p, std::string* out) {
  const std::size_t at = static_cast<std::size_t>(p - begin_);
  if (end_ - p < 2) return fail_at(static_cast<std::size_t>(end_ - begin_), "unexpected end of input");
  char single = 0;
  switch (p[1]) {
    case '"': single = '"'; break;
    case '\\': single = '\\'; break;
    case '/': single = '/'; break;
    case 'b': single = '\b'; break;
    case 'f': single = '\f'; break;
    case 'n': single = '\n'; break;
    case 'r': single = '\r'; break;
    case 't': single = '\t'; break;
    case 'u': break;
    default: return fail_at(at, "invalid escape");
  }
  if (single != 0) {
    if (out) out->push_back(single);
    p += 2;
    return true;
  }
  auto hex4 = [&](const char* q, std::uint32_t& v) {
    if (end_ - q < 4) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(q[k]);
      if (h < 0) return false;
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  };
  std::uint32_t cp = 0;
  if (!hex4(p + 2, cp)) return fail_at(at, "invalid escape");
  p += 6;
  // A low half may only follow a high half, so one that comes first is a fault.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(at, "unpaired surrogate escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    std::uint32_t low = 0;
    if (end_ - p < 6 || p[0] != '\\' || p[1] != 'u' || !hex4(p + 2, low) || low < 0xDC00 || low > 0xDFFF) {
      return fail_at(at, "unpaired surrogate escape");
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    p += 6;
  }
  if (out) append_utf8(*out, static_cast<char32_t>(cp));
  return true;
}

// Expects cur_ on the opening quote and moves it past the closing one only on success. A null
// `out` validates without storing. The wide loops only skip plain bytes quickly; the byte-wise
// code below them makes each decision.
bool JsonReader::scan_string(std::string* out) {
  const char* p = cur_ + 1;
  // Start of the run not yet copied to `out`. Plain and multi-byte characters extend the run, so
  // text is appended in blocks at an escape or at the closing quote.
  const char* seg = p;
  for (;;) {
#if defined(__SSE2__)
    while (end_ - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                       _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));  // signed: also every byte >= 0x80
      const int mask = _mm_movemask_epi8(hit);
      if (mask != 0) {
        // Bit k of the mask stands for byte k, so the count of trailing zeros is the distance to
        // the first byte that needs a decision.
        p += __builtin_ctz(static_cast<unsigned>(mask));
        break;
      }
      p += 16;
    }
#endif
    while (end_ - p >= 8) {
      std::uint64_t w;
      // memcpy allows a load from any alignment. Byte order does not matter, as the test only asks
      // whether some byte in the word matters.
      std::memcpy(&w, p, 8);
      if (needs_attention(w)) break;
      p += 8;
    }
    while (p < end_ && plain_bytes.plain[static_cast<unsigned char>(*p)]) ++p;
    if (p >= end_) return fail_at(static_cast<std::size_t>(end_ - begin_), "unexpected end of input in string");
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      if (out) out->append(seg, static_cast<std::size_t>(p - seg));
      cur_ = p + 1;
      return true;
    }
    if (c == '\\') {
      if (out) out->append(seg, static_cast<std::size_t>(p - seg));
      if (!decode_escape(p, out)) return false;
      // The decoded character is already in `out`, so the next run starts after the escape.
      seg = p;
      continue;
    }
    if (c < 0x20) return fail_at(static_cast<std::size_t>(p - begin_), "control character in string");
    if (c < 0x80) {  // a plain byte seen after a false positive of the 8-byte test
      ++p;
      continue;
    }
    const std::size_t n = utf8_sequence_length(bytes(), static_cast<std::size_t>(p - begin_));
    if (n == 0) return fail_at(static_cast<std::size_t>(p - begin_), "invalid UTF-8 in string");
    // A valid sequence is stepped over whole and stays in the current run, so it is copied
    // unchanged.
    p += n;
  }
}

bool JsonReader::scan_key(std::string_view& key) {
  // Most keys hold no escape: then the key is a view of the document itself.
  const char* p = cur_ + 1;
  while (p < end_ && plain_bytes.plain[static_cast<unsigned char>(*p)]) ++p;
  // A view taken here points into the input and lasts as long as the input does.
  if (p < end_ && *p == '"') {
    key = std::string_view(cur_ + 1, static_cast<std::size_t>(p - cur_ - 1));
    cur_ = p + 1;
    return true;
  }
  // An escape, a non-ASCII byte or a fault leads here. cur_ has not moved, so scan_string starts
  // again from the opening quote. The view then points into scratch_ and is overwritten by the
  // next key that takes this path.
  scratch_.clear();
  if (!scan_string(&scratch_)) return false;
  key = scratch_;
  return true;
}

// Checks the JSON number grammar without moving cur_ on success or failure; callers commit by
// assigning `num_end`. A fraction or an exponent clears `is_integer`, so 1e2 does not count as an
// integer. Scanning stops at the first byte that cannot continue the number, which is left for the
// next step to judge.
bool JsonReader::scan_number(const char*& num_end, bool& is_integer) {
  const char* p = cur_;
  is_integer = true;
  if (p < end_ && *p == '-') ++p;
  if (p >= end_ || !is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number");
  if (*p == '0') {
    ++p;
    if (p < end_ && is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number: leading zero");
  } else {
    while (p < end_ && is_digit(*p)) ++p;
  }
  if (p < end_ && *p == '.') {
    is_integer = false;
    ++p;
    if (p >= end_ || !is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number");
    while (p < end_ && is_digit(*p)) ++p;
  }
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    is_integer = false;
    ++p;
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    if (p >= end_ || !is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number");
    while (p < end_ && is_digit(*p)) ++p;
  }
  num_end = p;
  return true;
}

bool JsonReader::fail_number(const char* start, const char* stop, std::string_view expected) {
  std::string_view text(start, static_cast<std::size_t>(stop - start));
  // Long numbers are cut to 40 characters to keep the message short.
  std::string shown(text.substr(0, 40));
  if (text.size() > 40) shown += "...";
  return fail_at(static_cast<std::size_t>(start - begin_), "invalid value: " + shown + ", expected " + std::string(expected));
}

// Parses and range-checks in one pass, and moves cur_ only on success. A minus sign, fraction or
// exponent is refused even when the value would be whole, so -0 and 1.0 both fail.
bool JsonReader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
  if (peek() != JsonKind::Number) return fail_type(expected);
  const char* start = cur_;
  const char* p = cur_;
  std::uint64_t v = 0;
  bool overflow = false;
  if (*p == '0') {
    ++p;
  } else if (is_digit(*p)) {
    while (p < end_ && is_digit(*p)) {
      const auto d = static_cast<std::uint64_t>(*p - '0');
      // Tests before multiplying. With v = 1844674407370955161, digit 5 gives exactly the 64-bit
      // maximum and passes, while 6 lowers the limit to 1844674407370955160 and sets the flag. The
      // flag stays set, so the wrapped v is not used.
      if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      v = v * 10 + d;
      ++p;
    }
  }
  // The digit test catches "01": parsing stopped after the 0, and scan_number then reports the
  // leading zero.
  const bool plain_end = p == end_ || (*p != '.' && *p != 'e' && *p != 'E' && !is_digit(*p));
  if (*start == '-' || !plain_end || overflow || v > max) {
    // Check the number's syntax first, so a malformed number reads as such.
    const char* num_end = nullptr;
    bool is_integer = false;
    if (!scan_number(num_end, is_integer)) return false;
    return fail_number(start, num_end, expected);
  }
  out = v;
  cur_ = p;
  return true;
}

// Checks the grammar while collecting digits, then picks the cheapest conversion that still rounds
// correctly: zero, one exact operation, or std::from_chars over the same text.
bool JsonReader::read_double(double& out) {
  if (peek() != JsonKind::Number) return fail_type("a number");
  const char* start = cur_;
  const char* p = cur_;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (p >= end_ || !is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number");
  // The value is about mantissa * 10^exp10; digits past the 19th only move the
  // exponent (integer part) or are dropped (fraction), and make the value inexact.
  std::uint64_t mantissa = 0;
  // Counts from the first nonzero digit, so the zeros in 0.001 only lower exp10 and give mantissa
  // 1, exp10 -3. Nineteen decimal digits always fit in 64 bits.
  int digits = 0;
  std::int64_t exp10 = 0;
  bool exact = true;
  auto take_digit = [&](int d, bool fraction) {
    if (digits < 19) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(d);
      if (mantissa != 0) ++digits;
      if (fraction) --exp10;
    } else {
      // Dropped zeros leave the value exact, so only a nonzero digit rules out the fast path.
      if (d != 0) exact = false;
      if (!fraction) ++exp10;
    }
  };
  if (*p == '0') {
    ++p;
    if (p < end_ && is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number: leading zero");
  } else {
    while (p < end_ && is_digit(*p)) take_digit(*p++ - '0', false);
  }
  if (p < end_ && *p == '.') {
    ++p;
    if (p >= end_ || !is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number");
    while (p < end_ && is_digit(*p)) take_digit(*p++ - '0', true);
  }
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exp_negative = false;
    if (p < end_ && (*p == '+' || *p == '-')) exp_negative = *p++ == '-';
    if (p >= end_ || !is_digit(*p)) return fail_at(static_cast<std::size_t>(p - begin_), "invalid number");
    std::int64_t e = 0;
    while (p < end_ && is_digit(*p)) {
      // Stops growing once e reaches a million, which prevents overflow while the remaining
      // exponent digits are still consumed.
      if (e < 1000000) e = e * 10 + (*p - '0');
      ++p;
    }
    exp10 += exp_negative ? -e : e;
  }
  cur_ = p;
  // Zero is settled here whatever its exponent, and keeps its sign: -0e5 gives -0.0.
  if (mantissa == 0 && exact) {
    out = negative ? -0.0 : 0.0;
    return true;
  }
  // Up to 2^53 every integer is an exact double. For 12.5e3 the mantissa is 125 and exp10 is -1 +
  // 3 = 2, so the result is 125 * 100 = 12500.
  if (exact && mantissa <= (1ull << 53) && exp10 >= -22 && exp10 <= 22) {
    // Both operands are exact doubles, so one IEEE operation rounds correctly.
    double v = static_cast<double>(mantissa);
    v = exp10 < 0 ? v / exact_powers_of_ten[-exp10] : v * exact_powers_of_ten[exp10];
    out = negative ? -v : v;
    return true;
  }
  double v = 0;
  const auto result = std::from_chars(start, p, v);
  if (result.ec == std::errc::result_out_of_range) {
    // Past the range one way or the other: the order of magnitude tells which.
    if (digits + exp10 > 0) return fail_at(static_cast<std::size_t>(start - begin_), "number out of range");
    out = negative ? -0.0 : 0.0;
    return true;
  }
  if (result.ec != std::errc() || result.ptr != p) return fail_at(static_cast<std::size_t>(start - begin_), "invalid number");
  out = v;
  return true;
}

// Picks the narrowest fitting form and writes only the output that belongs to it. Integers too
// large for 64 bits fall through to Float, as do fractions and exponents.
bool JsonReader::read_number(NumberForm& form, std::uint64_t& u, std::int64_t& i, double& d) {
  if (peek() != JsonKind::Number) return fail_type("a number");
  const char* start = cur_;
  const char* num_end = nullptr;
  bool is_integer = false;
  if (!scan_number(num_end, is_integer)) return false;
  if (is_integer) {
    const bool negative = *start == '-';
    std::uint64_t v = 0;
    // The sign is skipped because from_chars accepts no minus for an unsigned type.
    const auto result = std::from_chars(start + (negative ? 1 : 0), num_end, v);
    if (result.ec == std::errc() && result.ptr == num_end) {
      if (!negative) {
        form = NumberForm::Unsigned;
        u = v;
        cur_ = num_end;
        return true;
      }
      if (v <= (1ull << 63)) {
        form = NumberForm::Signed;
        // 2^63 has no positive int64 counterpart to negate, so the minimum is assigned directly.
        i = v == (1ull << 63) ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
        cur_ = num_end;
        return true;
      }
    }
  }
  form = NumberForm::Float;
  // cur_ is still at the start of the number, so read_double can parse it afresh.
  return read_double(d);
}

bool JsonReader::begin_array(std::string_view expected) {
  if (peek() != JsonKind::Array) return fail_type(expected);
  return enter();
}

bool JsonReader::begin_object(std::string_view expected) {
  if (peek() != JsonKind::Object) return fail_type(expected);
  return enter();
}

// Only looks at the quote and leaves cur_ on it, where scan_key and scan_string expect it.
bool JsonReader::at_key() {
  if (cur_ >= end_) return fail("unexpected end of input");
  return *cur_ == '"' || fail("expected a string key");
}

// Moves over the comma before item `index` (none before the first) or the closing
// bracket. Returns false on a fault; otherwise `step` says Item or End.
bool JsonReader::step_comma(std::size_t index, char close, JsonStep& step) {
  skip_whitespace();
  if (cur_ >= end_) return fail("unexpected end of input");
  if (*cur_ == close) {
    // The offset has to be saved before cur_ moves past the bracket.
    close_offset_ = offset();
    ++cur_;
    ++depth_left_;
    step = JsonStep::End;
    return true;
  }
  if (index > 0) {
    if (*cur_ != ',') return fail(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
    ++cur_;
    skip_whitespace();
    // Without this test `[1,]` would return Item and fail later with a less precise message. If
    // the input ends after the comma, the next read reports it.
    if (cur_ < end_ && *cur_ == close) return fail("trailing comma");
  }
  step = JsonStep::Item;
  return true;
}

JsonStep JsonReader::array_step_slow(std::size_t index) {
  JsonStep step = JsonStep::Fault;
  if (!step_comma(index, ']', step)) return JsonStep::Fault;
  return step;
}

// On Item the key and its colon are consumed and the value comes next. The caller must read or
// skip that value before stepping again.
JsonStep JsonReader::object_step_slow(std::size_t index, std::string_view& key) {
  JsonStep step = JsonStep::Fault;
  if (!step_comma(index, '}', step)) return JsonStep::Fault;
  if (step == JsonStep::End) return step;
  if (!at_key()) return JsonStep::Fault;
  return read_key(key);
}

JsonStep JsonReader::read_key(std::string_view& key) {
  // Recorded while cur_ is still on the opening quote, so the offset points at the key itself.
  key_offset_ = offset();
  if (!scan_key(key)) return JsonStep::Fault;
  return take_colon() ? JsonStep::Item : JsonStep::Fault;
}

// Works like object_step_slow but parses the key straight from the input bytes, with no copy.
// Digits written as escapes are therefore refused, as are an empty key and "007".
JsonStep JsonReader::object_step_id(std::size_t index, std::uint64_t& id) {
  JsonStep step = JsonStep::Fault;
  if (!step_comma(index, '}', step)) return JsonStep::Fault;
  if (step == JsonStep::End) return step;
  if (!at_key()) return JsonStep::Fault;
  key_offset_ = offset();
  // The key as it stands: the digit 0 alone, or 1-9 followed by digits, within u64.
  const char* p = cur_ + 1;
  std::uint64_t v = 0;
  bool ok = p < end_ && is_digit(*p) && !(*p == '0' && p + 1 < end_ && is_digit(p[1]));
  while (ok && p < end_ && is_digit(*p)) {
    const auto d = static_cast<std::uint64_t>(*p - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) ok = false;
    v = v * 10 + d;
    ++p;
  }
  if (!ok || p >= end_ || *p != '"') {
    return fail("invalid id key: expected an unsigned decimal integer without sign or leading zero"), JsonStep::Fault;
  }
  cur_ = p + 1;
  id = v;
  return take_colon() ? JsonStep::Item : JsonStep::Fault;
}

// Checks and passes over one complete value of any kind. Open brackets go on skip_stack_ instead
// of the call stack, and depth_left_ is not touched. For {"a":[1]} the stack grows to `{[`, then
// `]` and `}` empty it and the call returns. Keys are checked as strings but not compared, so
// duplicates pass.
bool JsonReader::skip_value() {
  // A call that failed midway may have left brackets behind.
  skip_stack_.clear();
  for (;;) {
    // A value starts here.
    skip_whitespace();
    if (cur_ >= end_) return fail("unexpected end of input");
    bool closed_value = true;
    switch (*cur_) {
      case '{':
      case '[': {
        const char open = *cur_++;
        skip_whitespace();
        const char close = open == '{' ? '}' : ']';
        // An empty container is already complete, so it is not pushed and counts as a closed
        // value.
        if (cur_ < end_ && *cur_ == close) {
          ++cur_;
          break;
        }
        skip_stack_.push_back(open);
        closed_value = false;
        if (open == '{') {
          // Key and colon are consumed here and again after each comma, so the outer loop starts
          // at a value in both container kinds.
          if (!at_key() || !scan_string(nullptr) || !take_colon()) return false;
        }
        break;
      }
      case '"':
        if (!scan_string(nullptr)) return false;
        break;
      case 't':
        if (!scan_literal("true")) return false;
        break;
      case 'f':
        if (!scan_literal("false")) return false;
        break;
      case 'n':
        if (!scan_literal("null")) return false;
        break;
      default: {
        if (JsonReader::kind_of(*cur_) != JsonKind::Number) return fail("expected value");
        const char* num_end = nullptr;
        bool is_integer = false;
        if (!scan_number(num_end, is_integer)) return false;
        cur_ = num_end;
        break;
      }
    }
    if (!closed_value) continue;
    // After a complete value: close containers or move to the next item.
    for (;;) {
      if (skip_stack_.empty()) return true;
      skip_whitespace();
      if (cur_ >= end_) return fail("unexpected end of input");
      const bool in_object = skip_stack_.back() == '{';
      const char close = in_object ? '}' : ']';
      if (*cur_ == close) {
        ++cur_;
        skip_stack_.pop_back();
        // The container just closed is itself a complete value in its parent, so the same checks
        // run again one level up.
        continue;
      }
      if (*cur_ != ',') return fail(in_object ? "expected `,` or `}`" : "expected `,` or `]`");
      ++cur_;
      skip_whitespace();
      if (cur_ < end_ && *cur_ == close) return fail("trailing comma");
      if (in_object) {
        if (!at_key() || !scan_string(nullptr) || !take_colon()) return false;
      }
      // Leaves the inner loop only, so the outer loop reads the next item.
      break;
    }
  }
}

}  // namespace korva
