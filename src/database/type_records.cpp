#include "database/type_records.h"

#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

constexpr auto type_table = keyed_record<TypeInfo>(
    "struct TypeInfo",
    field<&TypeInfo::n>("n", P::defaulted),
    field<&TypeInfo::d>("d", P::defaulted),
    field<&TypeInfo::g>("g", P::defaulted));

constexpr auto named_table = keyed_record<NamedDesc>(
    "struct NamedDesc",
    field<&NamedDesc::n>("n", P::defaulted),
    field<&NamedDesc::d>("d", P::defaulted),
    field<&NamedDesc::race>("race", P::defaulted));

const TypeInfo* find_type(const TypeMap& types, std::uint64_t type_id) {
  if (types.empty()) return nullptr;
  const auto it = types.find(type_id);
  return it == types.end() ? nullptr : &it->second;
}

}  // namespace

bool read_json(JsonReader& r, TypeInfo& out) { return read_record(r, out, type_table); }
bool read_json(JsonReader& r, NamedDesc& out) { return read_record(r, out, named_table); }
void write_json(JsonWriter& w, const TypeInfo& value) { write_record(w, value, type_table); }
void write_json(JsonWriter& w, const NamedDesc& value) { write_record(w, value, named_table); }

bool read_type_infos(JsonReader& r, TypeMap& out) { return read_json(r, out); }
bool read_named_descs(JsonReader& r, NamedDescMap& out) { return read_json(r, out); }

std::string_view lookup_type_name(const TypeMap& types, std::uint64_t type_id) {
  const TypeInfo* t = find_type(types, type_id);
  return t ? std::string_view(t->n) : std::string_view();
}

std::string_view lookup_type_desc(const TypeMap& types, std::uint64_t type_id) {
  const TypeInfo* t = find_type(types, type_id);
  return t ? std::string_view(t->d) : std::string_view();
}

}  // namespace korva
