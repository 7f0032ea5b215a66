// How C++ types map to JSON: one read_json / write_json overload per type, and the
// generic record reader that every database and pilot-store record uses.
//
//   text           std::string                  bool          bool
//   unsigned ints  std::uint8_t ... uint64_t    floats        float, double
//   optional X     std::optional<X>             list of X     std::vector<X>
//   fixed array    std::array<X, N>             any value     JsonValue
//   map text -> Y  HashMap<std::string, Y>      map id -> Y   HashMap<std::uint64_t, Y>
//   ordered map    OrderedTextMap<Y>            a record      its own read_json/write_json
//
// A record declares its field table in its .cpp file and defines its two overloads
// with read_record / write_record:
//
//   constexpr auto chain_table = keyed_record<Chain>("struct Chain",
//       field<&Chain::total_parts>("total_parts", Presence::optional), ...);
//   bool read_json(JsonReader& r, Chain& v) { return read_record(r, v, chain_table); }
//   void write_json(JsonWriter& w, const Chain& v) { write_record(w, v, chain_table); }
//
// Defaults other than the empty value are the record's member initialisers: a
// record is read into a freshly made value, and fields left out keep what they
// were made with.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/hash_map.h"
#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"

namespace korva {

template <class V>
using OrderedTextMap = std::map<std::string, V, std::less<>>;

// ---- Scalars -------------------------------------------------------------------

bool read_json(JsonReader& r, std::string& out);
bool read_json(JsonReader& r, bool& out);
bool read_json(JsonReader& r, std::uint8_t& out);
bool read_json(JsonReader& r, std::uint16_t& out);
bool read_json(JsonReader& r, std::uint32_t& out);
bool read_json(JsonReader& r, std::uint64_t& out);
bool read_json(JsonReader& r, double& out);
// The double value rounded to single precision; beyond the float range it becomes
// an infinity of its sign.
bool read_json(JsonReader& r, float& out);

void write_json(JsonWriter& w, const std::string& value);
void write_json(JsonWriter& w, bool value);
void write_json(JsonWriter& w, std::uint8_t value);
void write_json(JsonWriter& w, std::uint16_t value);
void write_json(JsonWriter& w, std::uint32_t value);
void write_json(JsonWriter& w, std::uint64_t value);
void write_json(JsonWriter& w, double value);
void write_json(JsonWriter& w, float value);
void write_json(JsonWriter& w, const char*) = delete;  // would silently be a bool

// Rounds to single precision without undefined narrowing: beyond the float range
// the value becomes an infinity of its sign.
float round_to_float(double value);

// ---- Containers (declared first, so they can nest in any order) ------------------

template <class T>
bool read_json(JsonReader& r, std::optional<T>& out);
template <class T>
bool read_json(JsonReader& r, std::vector<T>& out);
template <class T, std::size_t N>
bool read_json(JsonReader& r, std::array<T, N>& out);
template <class T>
bool read_json(JsonReader& r, HashMap<std::string, T>& out);
template <class T>
bool read_json(JsonReader& r, HashMap<std::uint64_t, T>& out);
template <class T>
bool read_json(JsonReader& r, OrderedTextMap<T>& out);

template <class T>
void write_json(JsonWriter& w, const std::optional<T>& value);
template <class T>
void write_json(JsonWriter& w, const std::vector<T>& value);
template <class T, std::size_t N>
void write_json(JsonWriter& w, const std::array<T, N>& value);
template <class T>
void write_json(JsonWriter& w, const HashMap<std::string, T>& value);
template <class T>
void write_json(JsonWriter& w, const HashMap<std::uint64_t, T>& value);
template <class T>
void write_json(JsonWriter& w, const OrderedTextMap<T>& value);

namespace json_detail {
// The cold paths of the readers below, out of line.
bool fail_short(JsonReader& r, std::size_t count, const std::string& expected);
bool fail_long(JsonReader& r, std::size_t count, const std::string& expected);
std::string array_text(std::size_t n);        // "an array of length N"
std::string tuple_text(std::size_t n);        // "a tuple of size N"
std::string struct_text(std::string_view name, std::size_t n);  // "<name> with N elements"
bool fail_duplicate(JsonReader& r, std::string_view key);
bool fail_missing(JsonReader& r, std::size_t at, std::string_view key);
}  // namespace json_detail

template <class T>
bool read_json(JsonReader& r, std::optional<T>& out) {
  if (r.peek() == JsonKind::Null) {
    out.reset();
    return r.read_null();
  }
  return read_json(r, out.emplace());
}

template <class T>
bool read_json(JsonReader& r, std::vector<T>& out) {
  if (!r.begin_array("a sequence")) return false;
  out.clear();
  for (std::size_t i = 0;; ++i) {
    const JsonStep step = r.array_step(i);
    if (step == JsonStep::End) return true;
    if (step == JsonStep::Fault) return false;
    // Most lists are short (points of a triangle, units of a group): start with
    // room for a few instead of growing one by one.
    if (i == 0) out.reserve(4);
    if constexpr (std::is_same_v<T, bool>) {
      bool b = false;
      if (!read_json(r, b)) return false;
      out.push_back(b);
    } else {
      if (!read_json(r, out.emplace_back())) return false;
    }
  }
}

template <class T, std::size_t N>
bool read_json(JsonReader& r, std::array<T, N>& out) {
  if (!r.begin_array(json_detail::array_text(N))) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const JsonStep step = r.array_step(i);
    if (step == JsonStep::Fault) return false;
    if (step == JsonStep::End) return json_detail::fail_short(r, i, json_detail::array_text(N));
    if (!read_json(r, out[i])) return false;
  }
  const JsonStep step = r.array_step(N);
  if (step == JsonStep::End) return true;
  if (step == JsonStep::Fault) return false;
  return json_detail::fail_long(r, N, json_detail::array_text(N));
}

// Maps: a later entry under the same key replaces the earlier one.
template <class Map>
bool read_text_keyed(JsonReader& r, Map& out) {
  if (!r.begin_object("a map")) return false;
  out.clear();
  std::string_view key;
  for (std::size_t i = 0;; ++i) {
    const JsonStep step = r.object_step(i, key);
    if (step == JsonStep::End) return true;
    if (step == JsonStep::Fault) return false;
    auto [it, inserted] = out.try_emplace(std::string(key));
    if (!inserted) it->second = typename Map::mapped_type{};
    if (!read_json(r, it->second)) return false;
  }
}

template <class T>
bool read_json(JsonReader& r, HashMap<std::string, T>& out) {
  return read_text_keyed(r, out);
}

template <class T>
bool read_json(JsonReader& r, OrderedTextMap<T>& out) {
  return read_text_keyed(r, out);
}

template <class T>
bool read_json(JsonReader& r, HashMap<std::uint64_t, T>& out) {
  if (!r.begin_object("a map")) return false;
  out.clear();
  // The entries are read into a list first, so the map is sized once instead of
  // rehashing while it grows; a later entry under the same id still wins.
  std::vector<std::pair<std::uint64_t, T>> entries;
  std::uint64_t id = 0;
  for (std::size_t i = 0;; ++i) {
    const JsonStep step = r.object_step_id(i, id);
    if (step == JsonStep::Fault) return false;
    if (step == JsonStep::End) break;
    if (i == 0) entries.reserve(4);
    auto& entry = entries.emplace_back();
    entry.first = id;
    if (!read_json(r, entry.second)) return false;
  }
  out.reserve(entries.size());
  for (auto& [key, value] : entries) out.insert_or_assign(key, std::move(value));
  return true;
}

template <class T>
void write_json(JsonWriter& w, const std::optional<T>& value) {
  if (value) {
    write_json(w, *value);
  } else {
    w.text += "null";
  }
}

template <class Seq>
void write_sequence(JsonWriter& w, const Seq& items) {
  w.text.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) w.text.push_back(',');
    first = false;
    write_json(w, item);
  }
  w.text.push_back(']');
}

template <class T>
void write_json(JsonWriter& w, const std::vector<T>& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.text.push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) w.text.push_back(',');
      write_json(w, static_cast<bool>(value[i]));
    }
    w.text.push_back(']');
  } else {
    write_sequence(w, value);
  }
}

template <class T, std::size_t N>
void write_json(JsonWriter& w, const std::array<T, N>& value) {
  write_sequence(w, value);
}

template <class Map>
void write_text_keyed(JsonWriter& w, const Map& map) {
  w.text.push_back('{');
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) w.text.push_back(',');
    first = false;
    write_json_string(w.text, key);
    w.text.push_back(':');
    write_json(w, value);
  }
  w.text.push_back('}');
}

template <class T>
void write_json(JsonWriter& w, const HashMap<std::string, T>& value) {
  write_text_keyed(w, value);
}

template <class T>
void write_json(JsonWriter& w, const OrderedTextMap<T>& value) {
  write_text_keyed(w, value);
}

template <class T>
void write_json(JsonWriter& w, const HashMap<std::uint64_t, T>& value) {
  w.text.push_back('{');
  bool first = true;
  for (const auto& [id, item] : value) {
    if (!first) w.text.push_back(',');
    first = false;
    w.text.push_back('"');
    write_json_u64(w.text, id);
    w.text += "\":";
    write_json(w, item);
  }
  w.text.push_back('}');
}

// ---- Records -------------------------------------------------------------------

// What a record without a key (object form) or short of a position (array form)
// does: required rejects the document; optional (only for std::optional fields)
// gives none in the object form but must still have its place in the array form;
// defaulted keeps the record's initial value in both forms.
enum class Presence : std::uint8_t { required, optional, defaulted };

// keyed: an object with these keys, or an array of the values in this order.
// tuple: a fixed array only (no object form).
enum class RecordForm : std::uint8_t { keyed, tuple };

template <class R>
struct Field {
  std::string_view key;  // empty in tuple records
  Presence presence;
  bool (*read)(JsonReader&, R&);
  void (*write)(JsonWriter&, const R&);
  bool positional = true;  // false: a key of the object form only (key_only_field)
};

template <class R, std::size_t N>
struct RecordTable {
  std::string_view name;  // "struct Mission"; unused for tuples ("a tuple of size N")
  RecordForm form;
  std::array<Field<R>, N> fields;
  // The fields the array form holds: the first `positions` ones. The others are keys
  // that only the object form carries.
  std::size_t positions = N;
  // Where a keyed record keeps the keys it does not name, as they were read
  // (`"key":value` members joined by commas), to be written back after its own;
  // nullptr: they are skipped.
  std::string R::*unknown = nullptr;
};

template <class M>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
  using record = C;
  using type = T;
};

// One field of a record, read and written by the overloads of its member's type.
template <auto Member>
constexpr Field<typename member_of<decltype(Member)>::record> field(std::string_view key, Presence presence) {
  using R = typename member_of<decltype(Member)>::record;
  return {key, presence, [](JsonReader& r, R& rec) { return read_json(r, rec.*Member); },
          [](JsonWriter& w, const R& rec) { write_json(w, rec.*Member); }};
}

// A key that only the object form of a keyed record carries, with its default when
// absent. It has no place in the array form, so a record that gains one keeps its
// array form, its length and its length fault texts. Such keys follow every
// positional field in the table.
template <auto Member>
constexpr Field<typename member_of<decltype(Member)>::record> key_only_field(std::string_view key) {
  auto f = field<Member>(key, Presence::defaulted);
  f.positional = false;
  return f;
}

// One position of a tuple record.
template <auto Member>
constexpr auto element() {
  return field<Member>({}, Presence::required);
}

template <class R, class... F>
constexpr RecordTable<R, sizeof...(F)> keyed_record(std::string_view name, F... fields) {
  RecordTable<R, sizeof...(F)> table{name, RecordForm::keyed, {fields...}};
  std::size_t positions = 0;
  while (positions < table.fields.size() && table.fields[positions].positional) ++positions;
  for (std::size_t k = positions; k < table.fields.size(); ++k) {
    // Not a constant expression: a positional field after a key-only one does not compile.
    if (table.fields[k].positional) throw "key-only fields follow every positional field";
  }
  table.positions = positions;
  return table;
}

// The same table, keeping the keys it does not name in `unknown`: a document written
// by a newer version keeps what this one does not know when it is written back.
template <class R, std::size_t N>
constexpr RecordTable<R, N> keeping_unknown_keys(RecordTable<R, N> table, std::string R::*unknown) {
  table.unknown = unknown;
  return table;
}

template <class R, class... F>
constexpr RecordTable<R, sizeof...(F)> tuple_record(F... fields) {
  return {{}, RecordForm::tuple, {fields...}};
}

template <class R, std::size_t N>
bool read_record(JsonReader& r, R& rec, const RecordTable<R, N>& table) {
  static_assert(N > 0 && N <= 64, "a record has 1 to 64 fields");
  const JsonKind kind = r.peek();
  const bool keyed = table.form == RecordForm::keyed;
  if (kind == JsonKind::Object && keyed) {
    if (!r.begin_object(table.name)) return false;
    std::uint64_t seen = 0;
    std::size_t hint = 0;  // fields mostly come in declaration order
    std::string_view key;
    for (std::size_t i = 0;; ++i) {
      const JsonStep step = r.object_step(i, key);
      if (step == JsonStep::End) break;
      if (step == JsonStep::Fault) return false;
      std::size_t k = N;
      for (std::size_t j = 0; j < N; ++j) {
        const std::size_t c = hint + j < N ? hint + j : hint + j - N;
        if (table.fields[c].key == key) {
          k = c;
          break;
        }
      }
      if (k == N) {
        const std::size_t member = r.key_offset();
        if (!r.skip_value()) return false;
        if (table.unknown != nullptr) {
          std::string& kept = rec.*(table.unknown);
          if (!kept.empty()) kept.push_back(',');
          kept.append(r.bytes().substr(member, r.offset() - member));
        }
        continue;
      }
      if ((seen >> k) & 1) return json_detail::fail_duplicate(r, key);
      seen |= std::uint64_t{1} << k;
      hint = k + 1 < N ? k + 1 : 0;
      if (!table.fields[k].read(r, rec)) return false;
    }
    for (std::size_t k = 0; k < N; ++k) {
      if (!((seen >> k) & 1) && table.fields[k].presence == Presence::required) {
        return json_detail::fail_missing(r, r.close_offset(), table.fields[k].key);
      }
    }
    return true;
  }
  if (kind != JsonKind::Array) {
    return r.fail_type(keyed ? std::string(table.name) : json_detail::tuple_text(N));
  }
  if (!r.begin_array({})) return false;
  const std::size_t P = table.positions;
  auto expected = [&] { return keyed ? json_detail::struct_text(table.name, P) : json_detail::tuple_text(P); };
  for (std::size_t k = 0; k < P; ++k) {
    const JsonStep step = r.array_step(k);
    if (step == JsonStep::Fault) return false;
    if (step == JsonStep::End) {
      // The count names the positions before the first missing one without default.
      for (std::size_t j = k; j < P; ++j) {
        if (table.fields[j].presence != Presence::defaulted) return json_detail::fail_short(r, j, expected());
      }
      return true;
    }
    if (!table.fields[k].read(r, rec)) return false;
  }
  const JsonStep step = r.array_step(P);
  if (step == JsonStep::End) return true;
  if (step == JsonStep::Fault) return false;
  return json_detail::fail_long(r, P, expected());
}

// The kept members of keys a record does not name, after its own (`out` holds at
// least one member of that object already).
inline void write_unknown_keys(std::string& out, const std::string& unknown) {
  if (unknown.empty()) return;
  out.push_back(',');
  out.append(unknown);
}

// Keyed records are written as objects with every key in declaration order (and the
// keys kept from the document read after them); tuples as arrays.
template <class R, std::size_t N>
void write_record(JsonWriter& w, const R& rec, const RecordTable<R, N>& table) {
  const bool keyed = table.form == RecordForm::keyed;
  w.text.push_back(keyed ? '{' : '[');
  for (std::size_t k = 0; k < N; ++k) {
    if (k) w.text.push_back(',');
    if (keyed) {
      write_json_string(w.text, table.fields[k].key);
      w.text.push_back(':');
    }
    table.fields[k].write(w, rec);
  }
  if (keyed && table.unknown != nullptr) write_unknown_keys(w.text, rec.*(table.unknown));
  w.text.push_back(keyed ? '}' : ']');
}

// ---- Whole documents -------------------------------------------------------------

template <class T>
struct ReadResult {
  std::optional<T> value;  // set when the document read
  JsonFault fault;         // set when it did not
  bool ok() const { return value.has_value(); }
};

// Reads bytes that hold exactly one value of type T (whitespace around it only).
template <class T>
ReadResult<T> read_json_document(std::string_view bytes) {
  ReadResult<T> result;
  JsonReader r(bytes);
  T value{};
  if (read_document(r, [&](JsonReader& rr) { return read_json(rr, value); })) {
    result.value.emplace(std::move(value));
  } else {
    result.fault = r.fault();
  }
  return result;
}

template <class T>
std::string write_json_document(const T& value) {
  JsonWriter w;
  write_json(w, value);
  return std::move(w.text);
}

}  // namespace korva
