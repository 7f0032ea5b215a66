/*
 * Maps the game database document to a Db and back through one table, db_table, which gives each
 * section its key; read_db is the entry point that turns raw bytes into a ReadResult.
 */
#include "database/db.h"

namespace korva {
namespace {

using P = Presence;

// Keep the rows in the struct's order: in the array form a section is known by its place alone, so
// mining must stay fourth and a new section belongs at the end. Every row is defaulted, so a
// document may leave sections out.
constexpr auto db_table = keyed_record<Db>(
    "struct Db",
    field<&Db::missions>("missions", P::defaulted),
    field<&Db::enemies>("enemies", P::defaulted),
    field<&Db::factions>("factions", P::defaulted),
    field<&Db::mining>("mining", P::defaulted),
    field<&Db::industry>("industry", P::defaulted),
    field<&Db::history>("history", P::defaulted),
    field<&Db::pi>("pi", P::defaulted),
    field<&Db::lore>("lore", P::defaulted),
    field<&Db::types>("types", P::defaulted),
    field<&Db::races>("races", P::defaulted),
    field<&Db::bloodlines>("bloodlines", P::defaulted),
    field<&Db::npc_factions>("npc_factions", P::defaulted),
    field<&Db::map>("map", P::defaulted),
    field<&Db::hull_icons>("hull_icons", P::defaulted),
    field<&Db::ticker>("ticker", P::defaulted),
    field<&Db::planet_desc>("planet_desc", P::defaulted));

}  // namespace

bool read_json(JsonReader& r, Db& out) { return read_record(r, out, db_table); }
void write_json(JsonWriter& w, const Db& value) { write_record(w, value, db_table); }

ReadResult<Db> read_db(std::string_view bytes) { return read_json_document<Db>(bytes); }

}  // namespace korva
