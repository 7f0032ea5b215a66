// The loose files the program kept in its data folder before the pilot file, read
// into a record whenever no pilot file exists. The import only reads.
#pragma once
#include <string>
#include <vector>

#include "store/store_record.h"

namespace korva {

// The record built from the older files in the data folder; a missing or malformed
// file leaves its part empty. Never fails, writes nothing.
Store import_older_files();

// Their names, in the order they are read.
std::vector<std::string> older_file_names();
// The first of them, which hold the pilot's part: character, journal, notes and the
// last mission.
std::vector<std::string> older_pilot_file_names();

}  // namespace korva
