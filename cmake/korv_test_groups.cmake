# cmake -DTEST_EXECUTABLE=... -DTEST_WORKING_DIR=... -DCTEST_FILE=... -DCOSTS=...
#       -DGROUP_SIZE=n [-DTEST_FILTER=...] [-DTEST_DISCOVERY_TIMEOUT=s] -P korv_test_groups.cmake
#
# Lists the GoogleTest cases of a test executable and writes CTEST_FILE: one
# CTest entry per suite (at most GROUP_SIZE cases to an entry, named
# Suite.* or Suite.*/1, Suite.*/2, ...), which runs its cases in one process.
# A case named in COSTS (the cost seeds: every case of a second or more) and
# a disabled case keep an entry of their own under their own name, as
# gtest_discover_tests gives them.  The list of the entries goes into the
# variable korv_test_entries, for the properties the caller sets.
#
# A skipped case in a group counts as passed (a skip pattern on the output
# would hide a failing case of the same process).
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED TEST_DISCOVERY_TIMEOUT)
  set(TEST_DISCOVERY_TIMEOUT 60)
endif()
set(filter)
if(TEST_FILTER)
  set(filter "--gtest_filter=${TEST_FILTER}")
endif()
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests ${filter}
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()

set(alone)
if(COSTS AND EXISTS "${COSTS}")
  file(STRINGS "${COSTS}" cost_lines REGEX "^[A-Za-z_0-9]+\\.[A-Za-z_0-9]+ ")
  foreach(line IN LISTS cost_lines)
    string(REGEX REPLACE " .*" "" name "${line}")
    list(APPEND alone "${name}")
  endforeach()
endif()

# The cases, suite by suite (the names are plain identifiers: no typed or
# value-parameterised tests).
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_0-9]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(cases_${suite})
  elseif(line MATCHES "^  ([A-Za-z_0-9]+)$" AND suite)
    list(APPEND cases_${suite} ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ " OR (line MATCHES "[^ ]" AND NOT line MATCHES "^Running main"))
    message(FATAL_ERROR "${TEST_EXECUTABLE}: a test name this script does not read: '${line}'")
  endif()
endforeach()

set(script "")
set(entries)
# add_entry(name args...): an entry running the executable with args.
macro(add_entry name)
  string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==]")
  foreach(arg ${ARGN})
    string(APPEND script " [==[${arg}]==]")
  endforeach()
  string(APPEND script ")\n")
  list(APPEND entries "${name}")
endmacro()

foreach(suite IN LISTS suites)
  set(grouped)
  set(grouped_cases)
  foreach(case IN LISTS cases_${suite})
    set(name ${suite}.${case})
    if(case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
      # Listed as gtest_discover_tests lists it: without the prefix.
      string(REGEX REPLACE "^DISABLED_" "" shown_suite ${suite})
      string(REGEX REPLACE "^DISABLED_" "" shown_case ${case})
      add_entry(${shown_suite}.${shown_case} --gtest_filter=${name} --gtest_also_run_disabled_tests)
      string(APPEND script "set_tests_properties([==[${shown_suite}.${shown_case}]==] PROPERTIES DISABLED TRUE)\n")
    elseif(name IN_LIST alone)
      add_entry(${name} --gtest_filter=${name})
      string(APPEND script
        "set_tests_properties([==[${name}]==] PROPERTIES SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    else()
      list(APPEND grouped ${name})
      list(APPEND grouped_cases ${case})
    endif()
  endforeach()
  list(LENGTH grouped n_grouped)
  if(n_grouped EQUAL 0)
    continue()
  endif()
  math(EXPR parts "(${n_grouped} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
  if(parts EQUAL 1 AND NOT TEST_FILTER)
    # The suite less its cases that run alone.
    set(others ${cases_${suite}})
    list(REMOVE_ITEM others ${grouped_cases})
    list(TRANSFORM others PREPEND ${suite}.)
    list(JOIN others ":" others)
    if(others)
      set(others "-${others}")
    endif()
    add_entry("${suite}.*" --gtest_filter=${suite}.*${others})
    continue()
  endif()
  # Near-equal parts, in the order of the source.
  set(first 0)
  foreach(part RANGE 1 ${parts})
    math(EXPR last "${n_grouped} * ${part} / ${parts}")
    math(EXPR count "${last} - ${first}")
    list(SUBLIST grouped ${first} ${count} members)
    list(JOIN members ":" members)
    if(parts EQUAL 1)
      add_entry("${suite}.*" --gtest_filter=${members})
    else()
      add_entry("${suite}.*/${part}" --gtest_filter=${members})
    endif()
    set(first ${last})
  endforeach()
endforeach()

list(JOIN entries "]==] [==[" quoted)
string(APPEND script "set(korv_test_entries [==[${quoted}]==])\n")
file(WRITE "${CTEST_FILE}" "${script}")
