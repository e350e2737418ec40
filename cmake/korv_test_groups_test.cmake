# cmake -DKORV_SOURCE_DIR=... -DWORK=... -P korv_test_groups_test.cmake
#
# The entries cmake/korv_test_groups.cmake writes for a stand-in test
# executable (a shell script answering --gtest_list_tests): each case in
# exactly one entry, a case of the cost seeds and a disabled one alone (the
# disabled one named without its prefix, as gtest_discover_tests names it),
# a long suite in near-equal parts, a filtered listing by explicit names.
# Fails, naming the entry, on each difference.
cmake_minimum_required(VERSION 3.25)

set(dir "${WORK}/run.1 Müller")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
set(exe "${dir}/fake tests.sh")
set(costs "${dir}/costs.txt")
# Seven cases in Long (parts of at most three: 3, 2, 2 -> near-equal 2, 2, 3).
file(WRITE "${exe}" [=[#!/bin/sh
# A listing as GoogleTest prints it; a filter "*Clip*" lists Clip only.
case "$2" in
  --gtest_filter=\*Clip\*) printf 'Clip.\n  One\n  Two\n' ; exit 0 ;;
esac
printf 'Running main() from a stand-in\n'
printf 'Whole.\n  A\n  B\n'
printf 'Mixed.\n  Fast1\n  Slow\n  Fast2\n  DISABLED_Off\n'
printf 'Long.\n  L1\n  L2\n  L3\n  L4\n  L5\n  L6\n  L7\n'
printf 'Lone.\n  Slow\n'
printf 'Clip.\n  One\n  Two\n'
]=])
file(CHMOD "${exe}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# Mixed.Slow and Lone.Slow run alone; a name in another line shape is no case.
file(WRITE "${costs}" "Mixed.Slow 1 12.5\nLone.Slow 1 3.0\nKorvInstall.Whatever 1 60\n")

set(failures 0)
function(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}:\n  got  '${got}'\n  want '${want}'")
  endif()
endfunction()

# run(out_file [filter]): the script's entries into out_file.
function(run out)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DTEST_EXECUTABLE=${exe}" "-DTEST_WORKING_DIR=${dir}"
    "-DCTEST_FILE=${out}" "-DCOSTS=${costs}" -DGROUP_SIZE=3 "-DTEST_FILTER=${ARGN}"
    -P ${KORV_SOURCE_DIR}/cmake/korv_test_groups.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "korv_test_groups.cmake failed:\n${output}")
  endif()
endfunction()

# What CTest would be told, as "name|arguments" and "name|properties".
set(added)
set(props)
function(add_test name command)
  if(NOT command STREQUAL exe)
    message(SEND_ERROR "${name}: runs '${command}', not the executable")
  endif()
  list(JOIN ARGN " " args)
  set(added ${added} "${name}|${args}" PARENT_SCOPE)
endfunction()
function(set_tests_properties name)
  list(JOIN ARGN " " args)
  set(props ${props} "${name}|${args}" PARENT_SCOPE)
endfunction()

run("${dir}/all.cmake")
include("${dir}/all.cmake")
set(want
  "Whole.*|--gtest_filter=Whole.*"
  "Mixed.Slow|--gtest_filter=Mixed.Slow"
  "Mixed.Off|--gtest_filter=Mixed.DISABLED_Off --gtest_also_run_disabled_tests"
  "Mixed.*|--gtest_filter=Mixed.*-Mixed.Slow:Mixed.DISABLED_Off"
  "Long.*/1|--gtest_filter=Long.L1:Long.L2"
  "Long.*/2|--gtest_filter=Long.L3:Long.L4"
  "Long.*/3|--gtest_filter=Long.L5:Long.L6:Long.L7"
  "Lone.Slow|--gtest_filter=Lone.Slow"
  "Clip.*|--gtest_filter=Clip.*")
list(LENGTH added n_got)
list(LENGTH want n_want)
expect("number of entries" ${n_got} ${n_want})
foreach(i RANGE 0 8)
  if(i LESS n_got)
    list(GET added ${i} got)
    list(GET want ${i} w)
    expect("entry ${i}" "${got}" "${w}")
  endif()
endforeach()
expect("entries listed for their properties" "${korv_test_entries}"
  "Whole.*;Mixed.Slow;Mixed.Off;Mixed.*;Long.*/1;Long.*/2;Long.*/3;Lone.Slow;Clip.*")
# A case alone may skip (GoogleTest's pattern); a group never: the pattern
# would hide a failing case beside the skipped one.
set(want_props
  "Mixed.Slow|PROPERTIES SKIP_REGULAR_EXPRESSION \\[  SKIPPED \\]"
  "Mixed.Off|PROPERTIES DISABLED TRUE"
  "Lone.Slow|PROPERTIES SKIP_REGULAR_EXPRESSION \\[  SKIPPED \\]")
expect("properties" "${props}" "${want_props}")

# A filtered listing: the group names its cases (the suite's pattern would
# take in the cases the filter left out).
set(added)
set(props)
run("${dir}/clip.cmake" "*Clip*")
include("${dir}/clip.cmake")
expect("filtered listing" "${added}" "Clip.*|--gtest_filter=Clip.One:Clip.Two")

# A listing this script cannot read (a parameterised case) stops it.
file(WRITE "${exe}" "#!/bin/sh\nprintf 'Para/Suite.\\n  Case/0  # GetParam() = 1\\n'\n")
execute_process(COMMAND ${CMAKE_COMMAND} "-DTEST_EXECUTABLE=${exe}" "-DTEST_WORKING_DIR=${dir}"
  "-DCTEST_FILE=${dir}/para.cmake" "-DCOSTS=${costs}" -DGROUP_SIZE=3
  -P ${KORV_SOURCE_DIR}/cmake/korv_test_groups.cmake
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "does not[ \n]+read")
  message(SEND_ERROR "a parameterised listing was taken (${result}): ${output}")
endif()
file(REMOVE_RECURSE "${dir}")
