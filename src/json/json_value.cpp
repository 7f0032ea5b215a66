/*
 * Turns JSON text into a value tree and back, with one recursive function for each direction.
 * Reading picks its branch from the first byte of the value, then lets the reader check the syntax
 * and settle commas and brackets. Writing goes by kind and takes care that numbers come back in
 * the form they had.
 */
#include "json/json_value.h"

#include "json/json_codec.h"

namespace korva {

// A linear scan. The pointer leads into `members`, so growing or replacing that vector makes it
// stale.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (const auto& m : members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// Kinds must match before values are compared, so Unsigned 3 differs from Float 3.0. Members are
// compared in order: the same members in another order are unequal.
bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case JsonValue::Kind::Null: return true;
    case JsonValue::Kind::Bool: return a.boolean == b.boolean;
    case JsonValue::Kind::Unsigned: return a.unsigned_value == b.unsigned_value;
    case JsonValue::Kind::Signed: return a.signed_value == b.signed_value;
    case JsonValue::Kind::Float: return a.float_value == b.float_value;
    case JsonValue::Kind::String: return a.text == b.text;
    case JsonValue::Kind::Array: return a.items == b.items;
    case JsonValue::Kind::Object: return a.members == b.members;
  }
  return false;
}

bool read_json(JsonReader& r, JsonValue& out) {
  // Drops what a reused value held. After a fault `out` may stay partly filled, so callers must go
  // by the result.
  out = JsonValue{};
  switch (r.peek()) {
    case JsonKind::Null:
      return r.read_null();
    case JsonKind::Bool:
      out.kind = JsonValue::Kind::Bool;
      return r.read_bool(out.boolean);
    case JsonKind::String:
      out.kind = JsonValue::Kind::String;
      return r.read_string(out.text);
    case JsonKind::Number: {
      JsonReader::NumberForm form{};
      if (!r.read_number(form, out.unsigned_value, out.signed_value, out.float_value)) return false;
      out.kind = form == JsonReader::NumberForm::Unsigned ? JsonValue::Kind::Unsigned
                 : form == JsonReader::NumberForm::Signed ? JsonValue::Kind::Signed
                                                          : JsonValue::Kind::Float;
      return true;
    }
    case JsonKind::Array: {
      // Each open container takes a depth level, which bounds the recursion below: a 128th nested
      // one is a fault.
      if (!r.begin_array("an array")) return false;
      out.kind = JsonValue::Kind::Array;
      for (std::size_t i = 0;; ++i) {
        const JsonStep step = r.array_step(i);
        if (step == JsonStep::End) return true;
        if (step == JsonStep::Fault) return false;
        // The item is read in place. Nested reads grow the child's own vectors, so this reference
        // stays good during the call.
        if (!read_json(r, out.items.emplace_back())) return false;
      }
    }
    case JsonKind::Object: {
      if (!r.begin_object("an object")) return false;
      out.kind = JsonValue::Kind::Object;
      std::string_view key;
      for (std::size_t i = 0;; ++i) {
        const JsonStep step = r.object_step(i, key);
        if (step == JsonStep::End) return true;
        if (step == JsonStep::Fault) return false;
        JsonMember& member = out.members.emplace_back();
        // The key must be copied before the value is read, because the view may point to text that
        // the next read overwrites.
        member.key = key;
        if (!read_json(r, member.value)) return false;
      }
    }
    default:
      return r.fail_type("any value");
  }
}

void write_json(JsonWriter& w, const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null: w.text += "null"; break;
    case JsonValue::Kind::Bool: w.text += value.boolean ? "true" : "false"; break;
    case JsonValue::Kind::Unsigned: write_json_u64(w.text, value.unsigned_value); break;
    case JsonValue::Kind::Signed:
      // A signed zero came from "-0"; written so, it reads back as signed.
      if (value.signed_value == 0) w.text += '-';
      write_json_i64(w.text, value.signed_value);
      break;
    case JsonValue::Kind::Float: {
      // Keeps the value a float when it reads back: 3.0 is written "3.0", not "3".
      const std::size_t start = w.text.size();
      write_json_f64(w.text, value.float_value);
      if (w.text.find_first_of(".eE", start) == std::string::npos) w.text += ".0";
      break;
    }
    case JsonValue::Kind::String: write_json_string(w.text, value.text); break;
    case JsonValue::Kind::Array: write_sequence(w, value.items); break;
    case JsonValue::Kind::Object:
      w.text.push_back('{');
      for (std::size_t i = 0; i < value.members.size(); ++i) {
        if (i) w.text.push_back(',');
        write_json_string(w.text, value.members[i].key);
        w.text.push_back(':');
        write_json(w, value.members[i].value);
      }
      w.text.push_back('}');
      break;
  }
}

}  // namespace korva
