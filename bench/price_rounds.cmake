# The price-round bench runs against the web tests' API stand-in on the local HTTPS
# server; only it links the stand-in and the server library.
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(ZLIB REQUIRED)
target_sources(bench_price_rounds PRIVATE ${CMAKE_SOURCE_DIR}/tests/web/api_stand_in.cpp
                                          ${CMAKE_SOURCE_DIR}/tests/web/test_network.cpp)
target_include_directories(bench_price_rounds PRIVATE ${CMAKE_SOURCE_DIR}/tests/web)
target_link_libraries(bench_price_rounds PRIVATE korva_test_support PkgConfig::BENCH_HTTPLIB OpenSSL::SSL
                                                 OpenSSL::Crypto ZLIB::ZLIB)
