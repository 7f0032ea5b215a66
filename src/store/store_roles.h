// Every field of the pilot's record with its role, in one table, and what DELETE
// RECORD does with it. Whatever asks "is this the player's?" reads it:
// - a save goes over a pilot file changed elsewhere (keeping that file aside) only
//   when the player's part (the fields of the player's own and the settings the
//   player chose) changed since this run last read or wrote the file, and the same
//   part says whether anything is left unsaved;
// - TRY AGAIN carries onto the file read again what this run changed of the
//   player's part since then, and takes the rest from the file;
// - DELETE RECORD erases the fields marked Erased, as its texts say, and leaves
//   the rest.
#pragma once
#include <bitset>
#include <cstddef>
#include <tuple>
#include <utility>

#include "store/store_record.h"

namespace korva {

enum class Role {
  Own,      // made by the player: the pilot imported, the journal, the notes
  Chosen,   // a setting the player chose, saved at once: the hub, the log reading, the mission selected
  Fetched,  // fetched from the web API or read from the game's logs: fetched again, never the player's to lose
  Identity,  // names the record: made once, by its first save, and the file's from then on
  // The keys a newer version wrote that this one does not know, as the file held
  // them: never changed in this run, and written back as they were read, so they are
  // the file's, as the identity is. They may hold the player's data of that version,
  // so DELETE RECORD, which names what it erases, leaves them.
  Kept,
};

// What DELETE RECORD does with a field: its texts name exactly those it erases.
enum class OnDelete { Erased, Stays };

// Whether the field is the player's: a change of it since the pilot file was last
// read or written is something a save must not lose.
constexpr bool players(Role role) { return role == Role::Own || role == Role::Chosen; }

// One field of a record (`T` const when the record is) with its row of the table.
template <Role R, OnDelete D, class T>
struct FieldOf {
  static constexpr Role role = R;
  static constexpr OnDelete on_delete = D;
  T& value;
};
template <Role R, OnDelete D = OnDelete::Stays, class T>
constexpr FieldOf<R, D, T> field_as(T& value) {
  return {value};
}

// The table: every field of `record` (a Store, const or not) by name, in declaration
// order, with its role and what DELETE RECORD does with it. A field added to Store
// fails to compile here until it is named, and so has its row.
template <class S>
constexpr auto store_fields(S& record) {
  auto& [character, journal, notes, last_mission, location, prices, feeds, kills_now, kills_prev, kills_avg, market,
         log_read, log_dir, web_cache, price_times, price_rounds, record_id, unknown_keys] = record;
  using enum Role;
  using enum OnDelete;
  return std::tuple{
      field_as<Own, Erased>(character),
      field_as<Own, Erased>(journal),
      field_as<Own, Erased>(notes),
      field_as<Chosen, Erased>(last_mission),  // selected by the player, and saved at once
      field_as<Fetched, Erased>(location),     // the system last announced in Local, from the game's logs
      field_as<Fetched>(prices),
      field_as<Fetched>(feeds),
      field_as<Fetched>(kills_now),
      field_as<Fetched>(kills_prev),
      field_as<Fetched>(kills_avg),
      field_as<Chosen>(market),  // the hub
      field_as<Chosen>(log_read),
      field_as<Chosen>(log_dir),
      field_as<Fetched>(web_cache),
      field_as<Fetched>(price_times),
      field_as<Fetched>(price_rounds),
      field_as<Identity>(record_id),
      field_as<Kept>(unknown_keys),
  };
}

inline constexpr std::size_t kStoreFields = std::tuple_size_v<decltype(store_fields(std::declval<Store&>()))>;

// visit(the field of each record...) for every field, in the table's order: each
// argument a FieldOf, whose role the compiler knows (`if constexpr` on it).
template <std::size_t I, class Visit, class Tables>
constexpr void visit_field(Visit& visit, const Tables& tables) {
  std::apply([&](const auto&... table) { visit(std::get<I>(table)...); }, tables);
}
template <class Visit, class... Records>
constexpr void for_each_field(Visit&& visit, Records&... records) {
  const auto tables = std::make_tuple(store_fields(records)...);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit_field<I>(visit, tables), ...);
  }(std::make_index_sequence<kStoreFields>{});
}

// Settings the player chose (Role::Chosen), each by its place in the table.
using ChosenFields = std::bitset<kStoreFields>;
// The settings the player chose that `a` holds otherwise than `b`.
inline ChosenFields chosen_that_differ(const Store& a, const Store& b) {
  ChosenFields differ;
  std::size_t at = 0;
  for_each_field(
      [&](auto x, auto y) {
        if constexpr (decltype(x)::role == Role::Chosen) differ.set(at, !(x.value == y.value));
        ++at;
      },
      a, b);
  return differ;
}

}  // namespace korva
