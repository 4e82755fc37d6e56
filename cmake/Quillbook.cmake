# Helpers shared by every subsystem's CMakeLists.

# qb_add_test(NAME SOURCES... LIBS ...)
# One GoogleTest binary per subsystem. Test binaries live outside the program
# directory; the shared main() selects the offscreen Qt platform and sets
# QB_PROGRAM_DIR and QB_SOURCE_DIR itself, because gtest_discover_tests runs the
# binary at build time without the test environment.
function(qb_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qb_test_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_TIMEOUT 60)
endfunction()
