/*
 * Reads and writes the industry and planetary-industry sections. The six tables form two nests:
 * IndustryDb holds items that hold materials, and PiDb holds commodities that hold inputs. Each
 * overload hands its record's table to read_record or write_record, so a key changed in a table
 * changes in both directions at once.
 */
#include "database/industry_records.h"

namespace korva {
namespace {

using P = Presence;

constexpr auto material_table = keyed_record<Material>(
    "struct Material",
    field<&Material::type_id>("type_id", P::required),
    field<&Material::qty>("qty", P::required),
    field<&Material::kind>("kind", P::required));

// The first seven rows have fixed places in the array form, materials being the seventh, so a new
// row among them would shift the later ones. units_per_run is key-only and takes no place, so an
// item given as an array keeps the value 1. The member class_ has its underscore because class is
// a C++ keyword; the JSON key has none.
constexpr auto item_table = keyed_record<IndustryItem>(
    "struct IndustryItem",
    field<&IndustryItem::bp>("bp", P::defaulted),
    field<&IndustryItem::class_>("class", P::required),
    field<&IndustryItem::type>("type", P::required),
    field<&IndustryItem::subtype>("subtype", P::required),
    field<&IndustryItem::bp_id>("bp_id", P::defaulted),
    field<&IndustryItem::product_id>("product_id", P::defaulted),
    field<&IndustryItem::materials>("materials", P::defaulted),
    key_only_field<&IndustryItem::units_per_run>("units_per_run"));

constexpr auto industry_table = keyed_record<IndustryDb>(
    "struct IndustryDb",
    field<&IndustryDb::classes>("classes", P::defaulted),
    field<&IndustryDb::items>("items", P::defaulted));

// Shares its first two keys with Material, but qty is 32 bits wide here and 64 bits there.
constexpr auto input_table = keyed_record<PiInput>(
    "struct PiInput",
    field<&PiInput::type_id>("type_id", P::required),
    field<&PiInput::qty>("qty", P::required));

// A commodity may give its tier alone. Then cycle and out_qty stay 0 and inputs stays empty, so
// check for 0 before dividing by either number.
constexpr auto commodity_table = keyed_record<PiCommodity>(
    "struct PiCommodity",
    field<&PiCommodity::tier>("tier", P::required),
    field<&PiCommodity::cycle>("cycle", P::defaulted),
    field<&PiCommodity::out_qty>("out_qty", P::defaulted),
    field<&PiCommodity::inputs>("inputs", P::defaulted));

// Both keys are required here, although Db marks the whole pi section as defaulted: a document may
// leave pi out, but a pi object with commodities and no planets is rejected.
constexpr auto pi_table = keyed_record<PiDb>(
    "struct PiDb",
    field<&PiDb::commodities>("commodities", P::required),
    field<&PiDb::planets>("planets", P::required));

}  // namespace

bool read_json(JsonReader& r, Material& out) { return read_record(r, out, material_table); }
bool read_json(JsonReader& r, IndustryItem& out) { return read_record(r, out, item_table); }
bool read_json(JsonReader& r, IndustryDb& out) { return read_record(r, out, industry_table); }
bool read_json(JsonReader& r, PiInput& out) { return read_record(r, out, input_table); }
bool read_json(JsonReader& r, PiCommodity& out) { return read_record(r, out, commodity_table); }
bool read_json(JsonReader& r, PiDb& out) { return read_record(r, out, pi_table); }
void write_json(JsonWriter& w, const Material& value) { write_record(w, value, material_table); }
void write_json(JsonWriter& w, const IndustryItem& value) { write_record(w, value, item_table); }
void write_json(JsonWriter& w, const IndustryDb& value) { write_record(w, value, industry_table); }
void write_json(JsonWriter& w, const PiInput& value) { write_record(w, value, input_table); }
void write_json(JsonWriter& w, const PiCommodity& value) { write_record(w, value, commodity_table); }
void write_json(JsonWriter& w, const PiDb& value) { write_record(w, value, pi_table); }

}  // namespace korva
