# korv_add_library(name SOURCES ... DEPS ...): one static library of Korvlib or
# the platform layer.  SOURCES lists every source explicitly; DEPS are the
# libraries whose headers the sources include (direct dependencies only).
function(korv_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# korv_add_test(name SOURCES ... DEPS ... [DATA_DIR dir] [DEFINITIONS ...]): a
# GoogleTest executable registered with CTest.  KORV_TEST_DATA_DIR names the
# fixtures (testdata/ beside the test unless DATA_DIR says otherwise).  Tests
# run in their own scratch directory so that files they write never collide.
function(korv_add_test name)
  if(NOT KORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DATA_DIR" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  if(NOT A_DATA_DIR)
    set(A_DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/testdata)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORV_TEST_DATA_DIR="${A_DATA_DIR}" ${A_DEFINITIONS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
  file(MAKE_DIRECTORY ${work})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${work} DISCOVERY_TIMEOUT 60)
endfunction()

# korv_add_tests(DEPS ... TESTS a_test.cpp ... [DATA_DIR dir] [DEFINITIONS ...]):
# one test executable per listed source, named after it (korv_add_test).
function(korv_add_tests)
  cmake_parse_arguments(A "" "DATA_DIR" "TESTS;DEPS;DEFINITIONS" ${ARGN})
  set(extra)
  if(A_DATA_DIR)
    list(APPEND extra DATA_DIR ${A_DATA_DIR})
  endif()
  if(A_DEFINITIONS)
    list(APPEND extra DEFINITIONS ${A_DEFINITIONS})
  endif()
  foreach(t ${A_TESTS})
    get_filename_component(n ${t} NAME_WE)
    korv_add_test(${n} SOURCES ${t} DEPS ${A_DEPS} ${extra})
  endforeach()
endfunction()

# korv_not_built(a.cpp ...): sources of this folder left out of this
# configuration (they need an optional package); the layering test then does
# not ask for a target that builds them.
function(korv_not_built)
  foreach(s ${ARGN})
    get_filename_component(path ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    set_property(GLOBAL APPEND PROPERTY KORV_NOT_BUILT ${rel})
  endforeach()
endfunction()
