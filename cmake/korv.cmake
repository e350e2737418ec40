# Unity builds: with KORV_UNITY the sources of a library compile
# KORV_UNITY_BATCH at a time, #included one after another into a generated
# source (most of a library object is the headers and the inline code that
# every source of the library parses and instantiates again).  A source that
# defines a macro compiles alone (the macro would reach the sources after
# it), and so does one with options of its own (korv_hot_sources: CMake
# leaves those out).  Names local to a source (anonymous namespaces, static
# functions) must then differ between the sources of one library, or the
# source is listed in cmake/korv_unity_alone.cmake.  A batch
# hides an #include that a source lacks but an earlier one has: the
# sanitizer build of scripts/test.sh takes unity builds, its release build
# compiles every source alone (and without precompiled headers) and so keeps
# proving that each includes what it uses.
option(KORV_UNITY "Compile the sources of each library in batches (unity build)" OFF)
set(KORV_UNITY_BATCH 8 CACHE STRING "Library sources compiled together in a unity build")
# The sources whose local names clash with those of another source of their
# library: they compile alone.
include(${CMAKE_CURRENT_LIST_DIR}/korv_unity_alone.cmake)

# korv_unity(target): makes the target a unity build (KORV_UNITY).  The
# sources to leave alone are marked at the end of the folder's CMakeLists,
# when the target has all its sources.
function(korv_unity target)
  if(NOT KORV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORV_UNITY_BATCH})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL korv_unity_mark_alone ${target})")
endfunction()

# korv_unity_mark_alone(target): the target's sources that define a macro
# or are listed in KORV_UNITY_ALONE compile alone.
function(korv_unity_mark_alone target)
  get_target_property(sources ${target} SOURCES)
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE)
    if(path MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${path})
      file(STRINGS ${path} defines REGEX "^[ ]*#[ ]*define")
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
      if(defines OR rel IN_LIST KORV_UNITY_ALONE)
        set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# korv_add_library(name SOURCES ... DEPS ...): one library of Korvlib or the
# platform layer, static (shared with KORV_SHARED_LIBS).  SOURCES lists every source explicitly; DEPS are the
# libraries whose headers the sources include (direct dependencies only).
# With KORV_PCH its sources reuse the precompiled standard headers of
# korv_pch, but for a library on Qt (whose interface flags differ) or one
# marked NO_PCH (its own language flags: clang refuses a header built without
# them).  With KORV_SHARED_LIBS the library is shared unless marked STATIC.
function(korv_add_library name)
  cmake_parse_arguments(A "NO_PCH;STATIC" "" "SOURCES;DEPS" ${ARGN})
  # STATIC: always static (a library on GoogleTest, whose own static
  # globals must not sit in a shared object and the test executable both).
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
    # With shared libraries it reuses their position-independent header.
    if(KORV_SHARED_LIBS)
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
  else()
    add_library(${name} ${KORV_LIBRARY_KIND} ${A_SOURCES})
    # Shared, it is installed with the programs (they find it by their
    # RUNPATH, CMAKE_INSTALL_RPATH).
    if(KORV_LIBRARY_KIND STREQUAL "SHARED")
      install(TARGETS ${name} LIBRARY DESTINATION ${KORV_INSTALL_SUITE}/lib)
    endif()
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  korv_unity(${name})
  if(KORV_PCH AND NOT A_NO_PCH AND NOT Qt6::Widgets IN_LIST A_DEPS)
    target_precompile_headers(${name} REUSE_FROM korv_pch)
  endif()
endfunction()

# korv_hot_sources(a.cpp ...): sources of this folder that hold the kernels
# the benchmarks spend their time in (reflection generation, peak shapes,
# the pattern and structure-factor loops) compile at -O3 in the Release
# build.  Everything else stays at -O2, where GCC 12's -O3 warns falsely
# (-Wrestrict) on inlined string copies.
function(korv_hot_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release>:-O3>")
endfunction()

# Tests: the test sources of a folder build into one GoogleTest executable,
# <folder>_tests (slashes as underscores), and those that need the Qt backend
# into a second, <folder>_qt_tests.  CTest still lists every test by name.
# Each source keeps what it had as an executable of its own: its fixtures
# (KORV_TEST_DATA_DIR), its definitions, and a working directory
# <stem>_work in the folder's build directory (test_support/korv_test_main.cpp).

# Precompiled headers: the standard headers that most sources include
# (korv_pch, reused by the libraries with KORV_PCH), and GoogleTest with them
# for the tests (korv_test_main, reused by every test executable).  Parsing
# the standard headers is most of the compile time of a library source.
# (<filesystem> brings std::quoted into sources that have their own: only
# the tests take it.)
set(KORV_PCH_HEADERS <algorithm> <array> <cmath> <complex> <cstdint> <cstdio> <cstdlib>
    <cstring> <fstream> <functional> <limits> <map> <memory> <optional> <set>
    <sstream> <string> <string_view> <utility> <vector>)
set(KORV_TEST_PCH_HEADERS <gtest/gtest.h> <filesystem> ${KORV_PCH_HEADERS})

# Test sources compile at -O0 in every build: the code under test keeps the
# build's level, and the assertions of a test compile in two thirds of the
# time they take at -O1 (half under ASan and UBSan).
set(KORV_TEST_COMPILE_OPTIONS -O0)

# korv_test_target(out [suffix]): the name of the folder's test executable,
# or of its second one named by suffix ("qt", or a GROUP of korv_add_test).
function(korv_test_target out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" group "${folder}")
  set(suffix "${ARGN}")
  if(suffix AND NOT group MATCHES "_${suffix}$")
    string(APPEND group "_${suffix}")
  endif()
  set(${out} ${group}_tests PARENT_SCOPE)
endfunction()

# Batches: the test sources of an executable compile KORV_TEST_BATCH at a
# time, #included one after another into a generated source of the build
# directory (most of a test object is the inline and template code that
# every source of a folder instantiates again).  A source joins a batch only
# if nothing of it can reach the sources after it: all its code lies in a
# namespace named after its file (<stem>, in place of an anonymous one),
# with its using-directives inside that namespace, and it defines no macro.
# Any other source compiles alone, as before.
set(KORV_TEST_BATCH 16 CACHE STRING "Test sources compiled together (1: each alone)")

# korv_test_batchable(out path): whether the test source may join a batch.
function(korv_test_batchable out path)
  get_filename_component(stem ${path} NAME_WE)
  file(STRINGS ${path} lines REGEX "^[ ]*(namespace|using namespace|#[ ]*define)")
  set(own FALSE)
  set(ok TRUE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ ]*namespace[ ]*{" OR line MATCHES "^[ ]*#[ ]*define")
      set(ok FALSE)
    elseif(line MATCHES "^namespace ${stem} {")
      set(own TRUE)
    elseif(line MATCHES "^[ ]*using namespace" AND NOT own)
      set(ok FALSE)
    endif()
  endforeach()
  if(NOT own)
    set(ok FALSE)
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# korv_write_test_batches(target): called at the end of the folder's
# CMakeLists; writes <target>_batch_N.cpp (only when its text changes, so a
# new configure recompiles nothing) and adds them to the target.
function(korv_write_test_batches target)
  get_property(entries TARGET ${target} PROPERTY KORV_BATCHED)
  list(LENGTH entries n)
  set(i 0)
  set(batch 0)
  set(count 0)
  set(text "")
  while(i LESS n)
    list(GET entries ${i} path)
    math(EXPR j "${i} + 1")
    list(GET entries ${j} defs)
    string(REPLACE "|" ";" defs "${defs}")
    set(undefs "")
    foreach(d IN LISTS defs)
      if(d MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=(.*)$")
        string(APPEND text "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
        string(APPEND undefs "#undef ${CMAKE_MATCH_1}\n")
      elseif(d)
        string(APPEND text "#define ${d} 1\n")
        string(APPEND undefs "#undef ${d}\n")
      endif()
    endforeach()
    string(APPEND text "#include \"${path}\"\n${undefs}")
    math(EXPR count "${count} + 1")
    math(EXPR i "${i} + 2")
    if(count EQUAL KORV_TEST_BATCH OR i EQUAL n)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_batch_${batch}.cpp)
      file(GENERATE OUTPUT ${out} CONTENT "// Generated by cmake/korv.cmake.\n${text}")
      set_source_files_properties(${out} PROPERTIES GENERATED TRUE)
      target_sources(${target} PRIVATE ${out})
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(text "")
    endif()
  endwhile()
endfunction()

# Test processes: by default CTest runs each GoogleTest case in a process of
# its own (gtest_discover_tests).  With KORV_TEST_GROUPS the cases of a suite
# share one, KORV_TEST_GROUP_SIZE at most (cmake/korv_test_groups.cmake):
# a sanitizer process costs about a twentieth of a second more than the cases
# it runs (its run-time's start, the leak check at its end), more than most
# cases take.  A case of a second or more
# (scripts/ctest_costs.txt) keeps a process and its name of its own, so that
# CTest starts it early and runs it beside the others.  A failing group names
# its failing cases in its output ("[  FAILED  ] Suite.Case").
option(KORV_TEST_GROUPS "Run the GoogleTest cases of a suite in one process" OFF)
set(KORV_TEST_GROUP_SIZE 50 CACHE STRING "GoogleTest cases at most in one process (KORV_TEST_GROUPS)")

# korv_discover_tests(target [FILTER pattern] PROPERTIES ...): the CTest
# entries of a test executable, found when it is built; every entry runs in
# the folder's build directory with KORV_TEST_WORK_ROOT set.
function(korv_discover_tests target)
  cmake_parse_arguments(A "" "FILTER" "PROPERTIES" ${ARGN})
  set(properties ENVIRONMENT KORV_TEST_WORK_ROOT=${CMAKE_CURRENT_BINARY_DIR} ${A_PROPERTIES})
  if(NOT KORV_TEST_GROUPS)
    set(filter)
    if(A_FILTER)
      set(filter TEST_FILTER ${A_FILTER})
    endif()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${filter}
      PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  # (a variable named n would read as the false constant N in if())
  get_property(count TARGET ${target} PROPERTY KORV_DISCOVERIES)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${target} PROPERTY KORV_DISCOVERIES ${count})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_${count}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "TEST_FILTER=${A_FILTER}"
      -D "CTEST_FILE=${base}_tests.cmake" -D "COSTS=${PROJECT_SOURCE_DIR}/scripts/ctest_costs.txt"
      -D "GROUP_SIZE=${KORV_TEST_GROUP_SIZE}" -P ${PROJECT_SOURCE_DIR}/cmake/korv_test_groups.cmake
    BYPRODUCTS ${base}_tests.cmake VERBATIM)
  # Written for CTest, which reads it when it starts: the entries, then their properties.
  string(REPLACE ";" "]==] [==[" props "${properties}")
  file(WRITE ${base}_include.cmake
    "if(EXISTS [==[${base}_tests.cmake]==])\n"
    "  include([==[${base}_tests.cmake]==])\n"
    "  if(korv_test_entries)\n"
    "    set_tests_properties(\${korv_test_entries} PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${props}]==])\n"
    "  endif()\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# korv_add_test(name SOURCES ... DEPS ... [DATA_DIR dir] [DEFINITIONS ...]
# [PROGRAMS target ...] [GROUP suffix]): adds the sources of the test name to
# the folder's test executable.  KORV_TEST_DATA_DIR names the fixtures
# (testdata/ beside the test unless DATA_DIR says otherwise); PROGRAMS are
# built before the tests that run them; GROUP puts the sources into a second
# executable of the folder (for tests that link the other one of two
# libraries of one interface).
function(korv_add_test name)
  if(NOT KORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DATA_DIR;GROUP" "SOURCES;DEPS;DEFINITIONS;PROGRAMS" ${ARGN})
  if(NOT A_DATA_DIR)
    set(A_DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/testdata)
  endif()
  set(qt FALSE)
  set(suffix ${A_GROUP})
  if(Qt6::Widgets IN_LIST A_DEPS OR korv_platform_gui_qt IN_LIST A_DEPS)
    set(qt TRUE)
    set(suffix qt)
  endif()
  korv_test_target(group ${suffix})
  if(NOT TARGET ${group})
    add_executable(${group})
    target_link_libraries(${group} PRIVATE korv_test_main GTest::gtest)
    target_compile_options(${group} PRIVATE ${KORV_TEST_COMPILE_OPTIONS})
    set(labels)
    if(qt)
      # Qt's interface flags (-fPIC) differ from korv_test_main's: the
      # headers precompiled for the Qt tests (platform/gui/qt).
      target_precompile_headers(${group} REUSE_FROM korv_test_pch_qt)
      set(labels LABELS qt)  # run on a display (scripts/test.sh: ctest -L qt)
    else()
      target_precompile_headers(${group} REUSE_FROM korv_test_main)
    endif()
    if(KORV_TEST_BATCH GREATER 1)
      # (a deferred call reads its arguments when it runs: pass the name now)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL korv_write_test_batches ${group})")
    endif()
    if(qt)
      # The Qt tests share one display and so its clipboard: those that put
      # text on it (a name with "Clipboard") take turns, the others run at once.
      korv_discover_tests(${group} FILTER "-*Clipboard*" PROPERTIES ${labels})
      korv_discover_tests(${group} FILTER "*Clipboard*" PROPERTIES ${labels} RESOURCE_LOCK display_clipboard)
    else()
      korv_discover_tests(${group} PROPERTIES ${labels})
    endif()
  endif()
  target_link_libraries(${group} PRIVATE ${A_DEPS})
  foreach(src ${A_SOURCES})
    get_filename_component(path ${src} ABSOLUTE)
    korv_test_batchable(ok ${path})
    if(ok AND KORV_TEST_BATCH GREATER 1)
      # The definitions of each source go before its #include (see below);
      # ';' separates the fields, so the definitions are joined by '|'.
      string(REPLACE ";" "|" defs "KORV_TEST_DATA_DIR=\"${A_DATA_DIR}\";${A_DEFINITIONS}")
      set_property(TARGET ${group} APPEND PROPERTY KORV_BATCHED "${path}" "${defs}")
      target_sources(${group} PRIVATE ${path})
      set_source_files_properties(${path} PROPERTIES HEADER_FILE_ONLY ON)
    else()
      target_sources(${group} PRIVATE ${path})
      set_property(SOURCE ${path} APPEND PROPERTY COMPILE_DEFINITIONS
        KORV_TEST_DATA_DIR="${A_DATA_DIR}" ${A_DEFINITIONS})
    endif()
  endforeach()
  if(A_PROGRAMS)
    add_dependencies(${group} ${A_PROGRAMS})
  endif()
endfunction()

# korv_add_tests(DEPS ... TESTS a_test.cpp ... [DATA_DIR dir] [DEFINITIONS ...]
# [PROGRAMS target ...] [GROUP suffix]): each listed source as a test of its
# own name (korv_add_test).
function(korv_add_tests)
  cmake_parse_arguments(A "" "DATA_DIR;GROUP" "TESTS;DEPS;DEFINITIONS;PROGRAMS" ${ARGN})
  set(extra)
  foreach(key DATA_DIR DEFINITIONS PROGRAMS GROUP)
    if(A_${key})
      list(APPEND extra ${key} ${A_${key}})
    endif()
  endforeach()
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
