# Warnings and floating-point rules for all of our own code. -ffp-contract=off keeps
# 32-bit float maths bit-exact (no fused multiply-add).
add_compile_options(-Wall -Wextra -ffp-contract=off)
# CI makes every warning an error (scripts/test.sh), so that a new one fails it. Off by
# default: a newer compiler's new warnings must not stop a player's build.
option(KORVA_WERROR "Treat compiler warnings as errors" OFF)
if(KORVA_WERROR)
  add_compile_options(-Werror)
endif()

if(KORVA_SANITIZE STREQUAL "address")
  set(KORVA_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(KORVA_SANITIZE STREQUAL "thread")
  set(KORVA_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT KORVA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KORVA_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(KORVA_SAN_FLAGS)
  add_compile_options(${KORVA_SAN_FLAGS})
  add_link_options(${KORVA_SAN_FLAGS})
endif()

if(KORVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVA_FUZZ needs clang")
  endif()
  # Coverage for libFuzzer where the fuzz targets reach: the library and the targets
  # themselves (CMakeLists.txt and tests/CMakeLists.txt add it there); only the fuzz
  # targets link its driver. The test executables go without: nothing reads it there.
  set(KORVA_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()
