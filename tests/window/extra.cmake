# The real program window under a virtual X server. The sources are .cc so that the
# folder does not also become a plain test executable run without a display.
#   test_window_xvfb:    every *_test.cc here: opens the window, draws frames, checks
#                        pixels and the ways out
#   window_screenshots:  writes PNGs of the window to <build>/screenshots/: one per tab,
#                        and one per scene that a file in scenes/ registers
find_program(XVFB_RUN xvfb-run)
set(window_dir ${CMAKE_CURRENT_SOURCE_DIR}/window)
file(GLOB window_tests CONFIGURE_DEPENDS ${window_dir}/*_test.cc)
file(GLOB window_scenes CONFIGURE_DEPENDS ${window_dir}/scenes/*.cc)
add_executable(test_window_xvfb ${window_tests} ${window_dir}/frame_capture.cc)
target_link_libraries(test_window_xvfb PRIVATE korva_test_support GTest::gtest_main)
add_executable(window_screenshots ${window_dir}/screenshots.cc ${window_dir}/frame_capture.cc ${window_scenes})
target_link_libraries(window_screenshots PRIVATE korva_test_support)
target_include_directories(window_screenshots PRIVATE ${window_dir})
if(XVFB_RUN)
  # Mesa's drivers keep allocations to the end of the process: no leak report there.
  set(window_env "ASAN_OPTIONS=detect_leaks=0" "KORVA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  add_test(NAME window_xvfb
    COMMAND ${XVFB_RUN} -a -s "-screen 0 2000x2100x24" $<TARGET_FILE:test_window_xvfb>)
  add_test(NAME window_screenshots
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1100x24" $<TARGET_FILE:window_screenshots>
            ${CMAKE_BINARY_DIR}/screenshots)
  # The time limit ends only a hung run: the screenshots take four minutes on a
  # quiet machine and several times that on a busy one.
  set_tests_properties(window_xvfb window_screenshots PROPERTIES ENVIRONMENT "${window_env}" TIMEOUT 1800)
  # A second start told to stop while its window opens still ends with code 3.
  add_test(NAME window_second_start_stopped
    COMMAND ${XVFB_RUN} -a sh ${window_dir}/second_start_stopped.sh $<TARGET_FILE:korva-db>)
  set_tests_properties(window_second_start_stopped PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT 300)
  # The longest tests start first, also in a fresh tree without CTest's timings, so
  # that none of them is left running alone at the end of a run on few cores.
  set_tests_properties(window_screenshots PROPERTIES COST 300)
  set_tests_properties(window_xvfb PROPERTIES COST 120)
endif()

# Without a display the window cannot be made: "Error: ..." and exit code 1.
add_test(NAME window_no_display
  COMMAND sh -c "out=$(env -u DISPLAY -u WAYLAND_DISPLAY \"$0\" 2>&1); code=$?; echo \"$out\"; [ $code -eq 1 ] && echo \"$out\" | grep -q '^Error: '"
          $<TARGET_FILE:korva-db>)
set_tests_properties(window_no_display PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# A second start while the data folder is locked is refused with the reason and code 3.
add_test(NAME window_second_start COMMAND sh ${window_dir}/second_start.sh $<TARGET_FILE:korva-db>)
set_tests_properties(window_second_start PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# A second start racing a first one still starting: the first survives the request
# to come forward, the second names it and ends with code 3.
add_test(NAME window_start_race COMMAND sh ${window_dir}/start_race.sh $<TARGET_FILE:korva-db>)
set_tests_properties(window_start_race PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT 300)

# The lock file renamed over by a sync tool while the first start holds it: a second
# start on the same pilot file is still refused, one on another file in the folder not.
add_test(NAME window_lock_renamed_over COMMAND sh ${window_dir}/lock_renamed_over.sh $<TARGET_FILE:korva-db>)
set_tests_properties(window_lock_renamed_over PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT 300)
