# The JOURNAL walk imports a character from the web tests' local HTTPS server (the
# system's cpp-httplib with OpenSSL), shared from tests/web/.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(test_journal PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/web/test_network.cpp)
target_link_libraries(test_journal PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
