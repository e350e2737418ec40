# korv_add_library(name SOURCES ... DEPS ...): one static library of Korvlib or the platform layer.
function(korv_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# korv_add_test(name SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
# Tests run in their own scratch directory so that files they write never collide.
function(korv_add_test name)
  if(NOT KORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
  file(MAKE_DIRECTORY ${work})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${work} DISCOVERY_TIMEOUT 60)
endfunction()
