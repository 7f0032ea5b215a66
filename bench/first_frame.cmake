# The real window's start sets the desktop's scale with the tests' X helper.
if(TARGET korva_test_support)
  target_link_libraries(bench_first_frame PRIVATE korva_test_support)
endif()
