# The database reading bench compares against two DOM parsers; only it links them.
find_package(simdjson REQUIRED)
target_link_libraries(bench_read_db PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)
