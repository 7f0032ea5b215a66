# The web tests run a local HTTPS server (the system's cpp-httplib, built with
# OpenSSL) and make their certificate authority with OpenSSL's API.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_web PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
# The API stand-in gzips its answers itself, as the API does.
find_package(ZLIB REQUIRED)
target_link_libraries(test_web PRIVATE ZLIB::ZLIB)
