#include "database/pocket_records.h"

#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

constexpr auto ore_table = keyed_record<Ore>(
    "struct Ore",
    field<&Ore::ore>("ore", P::required),
    field<&Ore::count>("count", P::required),
    field<&Ore::units>("units", P::optional),
    field<&Ore::range_km>("range_km", P::optional));

constexpr auto unit_table = keyed_record<Unit>(
    "struct Unit",
    field<&Unit::name>("name", P::required),
    field<&Unit::qty>("qty", P::optional),
    field<&Unit::bounty_isk>("bounty_isk", P::defaulted),
    field<&Unit::type_id>("type_id", P::defaulted),
    field<&Unit::hull_class>("hull_class", P::defaulted));

constexpr auto trigger_table = keyed_record<Trigger>(
    "struct Trigger",
    field<&Trigger::kind>("kind", P::required),
    field<&Trigger::spawns>("spawns", P::optional),
    field<&Trigger::subset>("subset", P::optional));

constexpr auto modifiers_table = keyed_record<Modifiers>(
    "struct Modifiers",
    field<&Modifiers::ewar>("ewar", P::required),
    field<&Modifiers::trigger>("trigger", P::optional),
    field<&Modifiers::distance_km>("distance_km", P::optional),
    field<&Modifiers::auto_aggro>("auto_aggro", P::required),
    field<&Modifiers::value_isk>("value_isk", P::optional));

constexpr auto group_table = keyed_record<Group>(
    "struct Group",
    field<&Group::label>("label", P::required),
    field<&Group::class_>("class", P::required),
    field<&Group::count_mode>("count_mode", P::required),
    field<&Group::unit_kind>("unit_kind", P::required),
    field<&Group::count>("count", P::required),
    field<&Group::count_max>("count_max", P::optional),
    field<&Group::hull_class>("hull_class", P::optional),
    field<&Group::faction>("faction", P::defaulted),
    field<&Group::bounty_isk>("bounty_isk", P::defaulted),
    field<&Group::units>("units", P::required),
    field<&Group::modifiers>("modifiers", P::required),
    field<&Group::tags>("tags", P::required));

constexpr auto pocket_table = keyed_record<Pocket>(
    "struct Pocket",
    field<&Pocket::index>("index", P::required),
    field<&Pocket::label>("label", P::required),
    field<&Pocket::warp_in_km>("warp_in_km", P::defaulted),
    field<&Pocket::notes>("notes", P::defaulted),
    field<&Pocket::notes_default>("notes_default", P::defaulted),
    field<&Pocket::faction>("faction", P::defaulted),
    field<&Pocket::tags>("tags", P::required),
    field<&Pocket::ore>("ore", P::required),
    field<&Pocket::groups>("groups", P::required));

}  // namespace

bool read_json(JsonReader& r, Ore& out) { return read_record(r, out, ore_table); }
bool read_json(JsonReader& r, Unit& out) { return read_record(r, out, unit_table); }
bool read_json(JsonReader& r, Trigger& out) { return read_record(r, out, trigger_table); }
bool read_json(JsonReader& r, Modifiers& out) { return read_record(r, out, modifiers_table); }
bool read_json(JsonReader& r, Group& out) { return read_record(r, out, group_table); }
bool read_json(JsonReader& r, Pocket& out) { return read_record(r, out, pocket_table); }
void write_json(JsonWriter& w, const Ore& value) { write_record(w, value, ore_table); }
void write_json(JsonWriter& w, const Unit& value) { write_record(w, value, unit_table); }
void write_json(JsonWriter& w, const Trigger& value) { write_record(w, value, trigger_table); }
void write_json(JsonWriter& w, const Modifiers& value) { write_record(w, value, modifiers_table); }
void write_json(JsonWriter& w, const Group& value) { write_record(w, value, group_table); }
void write_json(JsonWriter& w, const Pocket& value) { write_record(w, value, pocket_table); }

bool read_pockets(JsonReader& r, std::vector<Pocket>& out) { return read_json(r, out); }
bool read_ores(JsonReader& r, std::vector<Ore>& out) { return read_json(r, out); }
bool read_groups(JsonReader& r, std::vector<Group>& out) { return read_json(r, out); }
bool read_units(JsonReader& r, std::vector<Unit>& out) { return read_json(r, out); }
bool read_modifiers(JsonReader& r, Modifiers& out) { return read_json(r, out); }
bool read_trigger(JsonReader& r, std::optional<Trigger>& out) { return read_json(r, out); }

}  // namespace korva
