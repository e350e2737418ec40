# The layers of the library and the platform layer, lowest first: one folder,
# one library (lib/messages: two forms of one interface; platform/gui/qt and
# platform/gui/examples: the optional backend and the demonstration program;
# test_support: the helpers shared by the tests, above every library).
# A library may link only libraries of folders listed before its own, and a
# source may include only headers of its own folder or of folders its target
# links (directly or through others).  docs/conventions.md gives the same order.
set(KORV_LAYERS
  platform/io
  platform/os
  platform/gui
  platform/gui/qt
  platform/gui/examples
  lib/foundations
  lib/symmetry/sym_table
  lib/symmetry
  lib/crystal
  lib/tables
  lib/messages
  lib/magnetic
  lib/structure_files
  lib/geometry
  lib/molecules
  lib/keywords
  lib/patterns/diffraction_patterns
  lib/patterns/optimization_lsq
  lib/patterns/peak_fitting
  lib/patterns/maps
  lib/patterns/instrm_data
  lib/patterns/sxtal_geometry
  lib/structure_factors
  refine/shell
  refine/model
  refine/data
  refine/lsq
  refine/control_file
  refine/profile
  refine/structure_factors
  refine/search
  refine/single_crystal
  refine/output
  refine/run
  refine/console
  fourier
  pdf
  calculator
  optimizer/annealing
  optimizer
  stacking/engine
  stacking/program
  supercell
  editor/shell
  editor/refinement
  editor/refinement_dialogs
  editor/constraints
  editor/import
  editor/dialogs
  editor/program
  irreps
  plotter/profile_store
  plotter/xspace
  plotter/io_files
  plotter/analysis
  plotter/hklgen
  plotter/plot
  plotter/mouse
  plotter/preferences
  plotter/generic
  plotter/model3d
  plotter/detector
  plotter/shell
  irreps/gsymmodes
  tools/propscan
  tools/rigidconv
  tools/spinlore
  tools/fetchruns
  tools/spintrans
  tools/ciforge
  tools/valtrix
  tools/gvaltrix
  tools/extinction
  tools/tracegen
  tools/gintegrax
  tools/helixgrp
  tools/groupcalc
  viewer
  toolbar
  recipscope
  plotter_classic/shell
  plotter_classic/settings
  plotter_classic/arithmetic
  plotter_classic/fitting
  plotter_classic/readers
  plotter_classic/tools
  plotter_classic/writers
  plotter_classic/plotfiles
  plotter_classic/results
  plotter_classic/plot
  plotter_classic/dialogs
  plotter_classic/shell/program
  fourier/densiview
  test_support)

# _korv_folder(target out): the folder of a target of the tree relative to the
# source directory, or "" for a target defined elsewhere (GTest, Qt).
function(_korv_folder target out)
  set(folder "")
  if(TARGET ${target})
    get_target_property(imported ${target} IMPORTED)
    if(NOT imported)
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# _korv_links(target out): the targets of the tree that a target links.
function(_korv_links target out)
  set(links)
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(items ${target} ${prop})
    if(NOT items)
      continue()
    endif()
    foreach(item ${items})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^::@" OR NOT TARGET ${item})
        continue()
      endif()
      _korv_folder(${item} folder)
      if(folder)
        list(APPEND links ${item})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} "${links}" PARENT_SCOPE)
endfunction()

# _korv_visit(target path): depth-first walk of the links; a target met again
# while it is on the path closes a cycle.  Leaves the folders a target
# reaches in the global property _KORV_REACH_<target>.
function(_korv_visit target path)
  get_property(state GLOBAL PROPERTY _KORV_STATE_${target})
  if(state STREQUAL "done")
    return()
  endif()
  list(APPEND path ${target})
  if(state STREQUAL "active")
    list(FIND path ${target} first)
    list(SUBLIST path ${first} -1 cycle)
    list(JOIN cycle " -> " text)
    message(FATAL_ERROR "Library targets form a cycle: ${text}")
  endif()
  set_property(GLOBAL PROPERTY _KORV_STATE_${target} active)
  _korv_folder(${target} folder)
  list(FIND KORV_LAYERS "${folder}" rank)
  _korv_links(${target} links)
  set(reach)
  foreach(dep ${links})
    _korv_folder(${dep} dep_folder)
    list(FIND KORV_LAYERS "${dep_folder}" dep_rank)
    if(dep_rank EQUAL -1)
      message(FATAL_ERROR "${dep} is in ${dep_folder}, a folder missing from KORV_LAYERS (cmake/korv_layers.cmake)")
    endif()
    _korv_visit(${dep} "${path}")
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" AND dep_rank GREATER rank)
      message(FATAL_ERROR "${target} (${folder}) links ${dep} (${dep_folder}), a higher layer")
    endif()
    get_property(dep_reach GLOBAL PROPERTY _KORV_REACH_${dep})
    list(APPEND reach ${dep_folder} ${dep_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY _KORV_REACH_${target} "${reach}")
  set_property(GLOBAL PROPERTY _KORV_STATE_${target} done)
endfunction()

# _korv_directories(dir out): dir and every directory added below it.
function(_korv_directories dir out)
  set(all ${dir})
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subs})
    _korv_directories(${sub} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# korv_check_layers(): at the end of configuration, fails it when the links of
# the targets under lib/, platform/, refine/ and the program folders of
# KORV_LAYERS form a cycle or point up the layers, and
# writes ${CMAKE_BINARY_DIR}/korv_layering.cmake, the map the include check
# (cmake/korv_check_includes.cmake) reads: per built source the folders it may
# include from, per folder those of its headers.
function(korv_check_layers)
  _korv_directories(${PROJECT_SOURCE_DIR} dirs)
  set(map "# Written by korv_check_layers() (cmake/korv_layers.cmake).\n")
  set(graph "")
  string(APPEND map "set(KORV_LAYERS ${KORV_LAYERS})\n")
  set(configured)
  foreach(dir ${dirs})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    list(FIND KORV_LAYERS "${folder}" listed)
    if(NOT folder MATCHES "^(lib|platform|refine)/" AND listed EQUAL -1)
      continue()
    endif()
    list(FIND KORV_LAYERS "${folder}" rank)
    if(rank EQUAL -1)
      message(FATAL_ERROR "${folder} builds targets but is missing from KORV_LAYERS (cmake/korv_layers.cmake)")
    endif()
    list(APPEND configured ${folder})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(header_reach)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      _korv_visit(${target} "")
      get_property(reach GLOBAL PROPERTY _KORV_REACH_${target})
      if(type MATCHES "^(STATIC|SHARED)_LIBRARY$")
        list(APPEND header_reach ${reach})
        _korv_links(${target} links)
        list(JOIN links " " links_text)
        string(APPEND graph "${target} (${folder}) -> ${links_text}\n")
      endif()
      get_target_property(sources ${target} SOURCES)
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
        string(APPEND map "set(\"KORV_FILE_${rel}\" ${target} ${reach})\n")
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES header_reach)
    string(APPEND map "set(\"KORV_HEADERS_${folder}\" ${header_reach})\n")
  endforeach()
  string(APPEND map "set(KORV_CONFIGURED ${configured})\n")
  get_property(not_built GLOBAL PROPERTY KORV_NOT_BUILT)
  string(APPEND map "set(KORV_NOT_BUILT ${not_built})\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/korv_layering.cmake CONTENT "${map}" @ONLY)
  # The graph itself, lowest layer first: one line per library with the
  # libraries it links directly.
  file(WRITE ${CMAKE_BINARY_DIR}/korv_library_graph.txt "${graph}")
  message(STATUS "Library graph (no cycle, every link downwards): ${CMAKE_BINARY_DIR}/korv_library_graph.txt")
endfunction()
