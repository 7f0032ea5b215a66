# One CTest test per GoogleTest suite of a test executable: korva_add_test_suites(<target>
# [ENVIRONMENT <var=value>...]). The suite's tests run one after another in one process,
# as the executable runs them by itself, so what a process builds once (the data pack,
# the baked fonts) is built once a suite instead of once a test. The suites are listed
# from the executable when CTest starts (test_suites_add.cmake), like
# gtest_discover_tests' PRE_TEST mode.
set(KORVA_TEST_SUITES_ADD ${CMAKE_CURRENT_LIST_DIR}/test_suites_add.cmake)

function(korva_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(korva_suite_target \"${target}\")
set(korva_suite_exe \"$<TARGET_FILE:${target}>\")
set(korva_suite_environment \"${arg_ENVIRONMENT}\")
include(\"${KORVA_TEST_SUITES_ADD}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
