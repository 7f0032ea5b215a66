// Any bytes given to the database reader either read or give a fault; a document
// that reads is written and read back to an equal database.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "database/db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const korva::ReadResult<korva::Db> db = korva::read_db(bytes);
  if (db.ok()) {
    const korva::ReadResult<korva::Db> again = korva::read_db(korva::write_json_document(*db.value));
    if (!again.ok() || !(*again.value == *db.value)) std::abort();
  } else if (db.fault.line == 0 || db.fault.column == 0 || db.fault.text.empty()) {
    std::abort();
  }
  const auto value = korva::read_json_document<korva::JsonValue>(bytes);
  if (value.ok()) {
    const auto again = korva::read_json_document<korva::JsonValue>(korva::write_json_document(*value.value));
    if (!again.ok() || !(*again.value == *value.value)) std::abort();
  }
  return 0;
}
