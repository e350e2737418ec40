# cmake -DKORV_SOURCE_DIR=... -DKORV_LAYERING_MAP=... -P korv_check_includes.cmake
#
# Walks the #include "..." lines of every .h and .cpp under lib/, platform/, refine/ and the program folders
# of the layer list
# (tests included) and fails, naming file, line and header, when a file
# includes a header of a higher layer or of a folder its target does not link,
# when a .cpp of a configured folder is built by no target, or when a folder
# holding sources is missing from the layer order.  The map of what each file
# may include is written at configuration (korv_check_layers() in
# cmake/korv_layers.cmake).
cmake_minimum_required(VERSION 3.25)
include(${KORV_LAYERING_MAP})

file(GLOB_RECURSE files RELATIVE ${KORV_SOURCE_DIR}
  ${KORV_SOURCE_DIR}/lib/*.h ${KORV_SOURCE_DIR}/lib/*.cpp
  ${KORV_SOURCE_DIR}/platform/*.h ${KORV_SOURCE_DIR}/platform/*.cpp
  ${KORV_SOURCE_DIR}/refine/*.h ${KORV_SOURCE_DIR}/refine/*.cpp)
# The program folders of the layer list (fourier, ...).
foreach(layer ${KORV_LAYERS})
  if(NOT layer MATCHES "^(lib|platform|refine|test_support)(/|$)")
    file(GLOB_RECURSE program_files RELATIVE ${KORV_SOURCE_DIR}
      ${KORV_SOURCE_DIR}/${layer}/*.h ${KORV_SOURCE_DIR}/${layer}/*.cpp)
    list(APPEND files ${program_files})
  endif()
endforeach()
# A program folder may hold another (optimizer, optimizer/annealing).
list(REMOVE_DUPLICATES files)
list(SORT files)

# The folder of every header, by file name (header names are unique).
foreach(file ${files})
  if(file MATCHES "\\.h$")
    get_filename_component(name ${file} NAME)
    get_filename_component(folder ${file} DIRECTORY)
    if(DEFINED "folder_of_${name}")
      list(APPEND faults "${file}: header name also used by ${folder_of_${name}}/${name}")
    endif()
    set("folder_of_${name}" ${folder})
  endif()
endforeach()

# line_of(file text out): the line number of the first line holding text.
function(line_of file text out)
  file(READ ${KORV_SOURCE_DIR}/${file} content)
  string(FIND "${content}" "${text}" pos)
  string(SUBSTRING "${content}" 0 ${pos} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" n)
  math(EXPR n "${n} + 1")
  set(${out} ${n} PARENT_SCOPE)
endfunction()

set(checked 0)
foreach(file ${files})
  get_filename_component(folder ${file} DIRECTORY)
  list(FIND KORV_LAYERS ${folder} rank)
  if(rank EQUAL -1)
    list(APPEND faults "${file}: folder ${folder} is missing from the layer order (cmake/korv_layers.cmake)")
    continue()
  endif()
  list(FIND KORV_CONFIGURED ${folder} configured)
  if(configured EQUAL -1)
    continue()  # not configured here (the Qt backend without Qt)
  endif()
  list(FIND KORV_NOT_BUILT ${file} not_built)
  if(NOT not_built EQUAL -1)
    continue()  # left out of this configuration (korv_not_built)
  endif()
  if(DEFINED "KORV_FILE_${file}")
    set(allowed ${KORV_FILE_${file}})
    list(POP_FRONT allowed owner)
  elseif(file MATCHES "\\.h$")
    set(allowed ${KORV_HEADERS_${folder}})
    set(owner "the libraries of ${folder}")
  else()
    list(APPEND faults "${file}: built by no target (list it in ${folder}/CMakeLists.txt)")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${KORV_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT DEFINED "folder_of_${header}")
      continue()  # not a header of lib/ or platform/
    endif()
    set(to ${folder_of_${header}})
    if(to STREQUAL folder)
      continue()
    endif()
    list(FIND KORV_CONFIGURED ${to} to_configured)
    if(to_configured EQUAL -1)
      continue()
    endif()
    list(FIND KORV_LAYERS ${to} to_rank)
    list(FIND allowed ${to} linked)
    if(to_rank GREATER rank)
      line_of(${file} "${line}" n)
      list(APPEND faults "${file}:${n}: includes ${header} of ${to}, a higher layer than ${folder}")
    elseif(linked EQUAL -1)
      line_of(${file} "${line}" n)
      list(APPEND faults "${file}:${n}: includes ${header} of ${to}, which ${owner} does not link")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${n} layering faults:\n  ${text}")
endif()
message(STATUS "includes of ${checked} files follow the layers")
