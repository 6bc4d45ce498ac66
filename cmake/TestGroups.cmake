# sonbrix_add_test_groups(<target> [ENVIRONMENT <var=value>...] [GROUP_SIZE <n>]
#                         [PROGRAM_TESTS <filter> PROCESSORS <n>])
# Registers the Google Test cases of a test program with CTest in groups: one CTest test runs
# up to GROUP_SIZE cases of one test suite in one process (named after the suite, with
# ":<k>" when the suite takes several groups). A sanitized test process takes about half a
# second to start and to check for leaks at its exit, so a process a case spent most of the
# suite's time starting processes.
# The cases that PROGRAM_TESTS names (a Google Test filter) start the device's screen and
# programs on it: each of them is a CTest test of its own, named "<suite>.<case>", and counts
# as PROCESSORS processors, so that `ctest -j N` keeps about N processes busy.
# The cases are listed when the program is built, as gtest_discover_tests does.
set(SONBRIX_TEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TestGroupsDiscovery.cmake")

function(sonbrix_add_test_groups target)
  cmake_parse_arguments(GROUPS "" "PROGRAM_TESTS;PROCESSORS;GROUP_SIZE" "ENVIRONMENT" ${ARGN})
  if(NOT GROUPS_GROUP_SIZE)
    set(GROUPS_GROUP_SIZE 12)
  endif()
  if(NOT GROUPS_PROCESSORS)
    set(GROUPS_PROCESSORS 1)
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_test_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_test_groups_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "OUTPUT=${tests_file}"
      -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
      -D "ENVIRONMENT=${GROUPS_ENVIRONMENT}"
      -D "GROUP_SIZE=${GROUPS_GROUP_SIZE}"
      -D "PROGRAM_TESTS=${GROUPS_PROGRAM_TESTS}"
      -D "PROCESSORS=${GROUPS_PROCESSORS}"
      -P "${SONBRIX_TEST_GROUPS_SCRIPT}"
    BYPRODUCTS "${tests_file}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  # The list is written again when the way of writing it changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${SONBRIX_TEST_GROUPS_SCRIPT}")
endfunction()
