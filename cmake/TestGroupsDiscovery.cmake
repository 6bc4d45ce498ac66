# Run by the build after a test program is linked (see TestGroups.cmake): lists the program's
# Google Test cases and writes the CTest file that runs them in groups.
# In: PROGRAM, OUTPUT, WORKING_DIRECTORY, ENVIRONMENT, GROUP_SIZE, PROGRAM_TESTS, PROCESSORS.

cmake_minimum_required(VERSION 3.25)

foreach(assignment IN LISTS ENVIRONMENT)
  string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${assignment}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors
  TIMEOUT 300)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# A Google Test filter of positive patterns ("A.*:*B.c?") as one regular expression.
set(program_tests_regex "")
if(PROGRAM_TESTS)
  string(REPLACE ":" ";" patterns "${PROGRAM_TESTS}")
  set(alternatives "")
  foreach(pattern IN LISTS patterns)
    string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" pattern "${pattern}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    string(REPLACE "?" "." pattern "${pattern}")
    list(APPEND alternatives "${pattern}")
  endforeach()
  list(JOIN alternatives "|" program_tests_regex)
  set(program_tests_regex "^(${program_tests_regex})$")
endif()

set(script "")
set(suite "")
set(suite_cases "")

# add_test and its properties for one CTest test that runs the cases matching the filter. A
# test of one case is reported skipped when the case skipped; a group is not (CTest's skip
# pattern would also hide a failed case beside a skipped one).
macro(emit_test name filter processors single)
  string(APPEND script
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " ENVIRONMENT [==[${ENVIRONMENT}]==] PROCESSORS ${processors}")
  if("${single}")
    string(APPEND script " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  string(APPEND script ")\n")
endmacro()

# The cases of the suite just listed: the program tests one by one, the others in groups.
macro(emit_suite)
  set(grouped "")
  foreach(case IN LISTS suite_cases)
    if(program_tests_regex AND "${suite}.${case}" MATCHES "${program_tests_regex}")
      emit_test("${suite}.${case}" "${suite}.${case}" ${PROCESSORS} TRUE)
    else()
      list(APPEND grouped "${case}")
    endif()
  endforeach()
  list(LENGTH grouped count)
  list(LENGTH suite_cases all)
  if(count GREATER 0)
    math(EXPR groups "(${count} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
    if(count EQUAL all AND groups EQUAL 1)
      set(only_one FALSE)
      if(count EQUAL 1)
        set(only_one TRUE)
      endif()
      emit_test("${suite}" "${suite}.*" 1 ${only_one})
    else()
      set(group 1)
      set(names "")
      set(in_group 0)
      foreach(case IN LISTS grouped)
        list(APPEND names "${suite}.${case}")
        math(EXPR in_group "${in_group} + 1")
        if(in_group EQUAL GROUP_SIZE)
          list(JOIN names ":" filter)
          emit_test("${suite}:${group}" "${filter}" 1 FALSE)
          math(EXPR group "${group} + 1")
          set(names "")
          set(in_group 0)
        endif()
      endforeach()
      if(in_group GREATER 0)
        list(JOIN names ":" filter)
        emit_test("${suite}:${group}" "${filter}" 1 FALSE)
      endif()
    endif()
  endif()
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A comment after a name tells the parameter ("  # GetParam() = ...").
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  (.+)$")
    list(APPEND suite_cases "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ].*)\\.$")
    set(next_suite "${CMAKE_MATCH_1}")
    if(suite)
      emit_suite()
    endif()
    set(suite "${next_suite}")
    set(suite_cases "")
  endif()
endforeach()
if(suite)
  emit_suite()
endif()

file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
