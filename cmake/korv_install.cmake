# Installation: `cmake --install <build> --prefix PREFIX` lays out the suite
# directory under PREFIX/${KORV_INSTALL_SUITE} (the programs, the tables and
# data files of <build>/suite, Help, Html, Docs and the marker file by which
# a program finds the suite without PRAVELIN), a command per program under
# PREFIX/bin (a relative link), and the desktop entries and icons of the
# windowed programs under PREFIX/share.  cpack -G DEB packs the same tree.

set(KORV_INSTALL_SUITE lib/korv CACHE STRING "Suite directory under the install prefix")

# The first install step: a prefix inside the source or the build tree (a
# clone in ~/korv installed with --prefix ~/korv) would mix the suite with
# them, so the install stops before it writes anything.  The paths are
# compared as written and with their links resolved: a prefix that does not
# exist yet keeps the links of the path it is named by (a clone reached
# through a linked folder).
install(CODE "
  get_filename_component(korv_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  get_filename_component(korv_prefix_real \"\${CMAKE_INSTALL_PREFIX}\" REALPATH)
  foreach(korv_tree \"${PROJECT_SOURCE_DIR}\" \"${PROJECT_BINARY_DIR}\")
    get_filename_component(korv_tree_real \"\${korv_tree}\" REALPATH)
    string(FIND \"\${korv_prefix}/\" \"\${korv_tree}/\" korv_at)
    string(FIND \"\${korv_prefix_real}/\" \"\${korv_tree_real}/\" korv_at_real)
    if(korv_at EQUAL 0 OR korv_at_real EQUAL 0)
      message(FATAL_ERROR \"The install prefix \${CMAKE_INSTALL_PREFIX} lies inside \${korv_tree}: \"
                          \"choose one outside the sources and the build (e.g. --prefix \$ENV{HOME}/.local)\")
    endif()
  endforeach()")

# Files a program reads beside its executable (its resources, pictures and
# pages): these extensions at the top of its build folder, and these folders.
set(KORV_PROGRAM_SIDE_FILES *.rc *.res *.png *.bmp *.ico *.html *.htm *.ins)
set(KORV_PROGRAM_SIDE_FOLDERS icons glyphs resolution_pictures wavelength_pictures)

# The marker file of the suite directory (platform/os/korv_suite.h).
function(korv_write_suite_marker)
  file(MAKE_DIRECTORY ${KORV_SUITE_DIR})
  file(CONFIGURE OUTPUT ${KORV_SUITE_DIR}/korv_suite.txt
       CONTENT "Korv suite directory, version @PROJECT_VERSION@\n" @ONLY)
endfunction()

# _korv_install_link(link target): a symbolic link PREFIX/link -> target
# (relative), made at install time.
function(_korv_install_link link target)
  install(CODE "
    set(korv_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(korv_dir \"\${korv_link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${korv_dir}\")
    file(REMOVE \"\${korv_link}\")
    message(STATUS \"Installing: \${korv_link} -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${korv_link}\" SYMBOLIC)")
endfunction()

# korv_install_programs(program ...): each program built is linked with the
# start-up code that finds the suite directory and installed into it.  A
# program without side files lies at the top of the suite directory; one
# with side files lies with them in a folder of its own below it (named after
# its build folder), with a link at the top; links beside it in its build
# folder to other programs are made there too.  PREFIX/bin/NAME links to the
# suite's NAME.
function(korv_install_programs)
  set(names ${ARGN})
  set(windowed)
  foreach(p IN LISTS names)
    if(NOT TARGET ${p})
      continue()
    endif()
    target_link_libraries(${p} PRIVATE korv_suite_start)
    get_target_property(out ${p} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT out)
      get_target_property(out ${p} BINARY_DIR)
    endif()
    set(side)
    foreach(pattern IN LISTS KORV_PROGRAM_SIDE_FILES)
      file(GLOB found LIST_DIRECTORIES false ${out}/${pattern})
      list(APPEND side ${found})
    endforeach()
    set(side_dirs)
    foreach(d IN LISTS KORV_PROGRAM_SIDE_FOLDERS)
      if(IS_DIRECTORY ${out}/${d})
        list(APPEND side_dirs ${out}/${d})
      endif()
    endforeach()
    if(side OR side_dirs)
      file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${out})
      string(REPLACE "/" "-" folder "${folder}")
      if(folder IN_LIST names)
        message(FATAL_ERROR "The install folder of ${p}, ${folder}, has the name of a program")
      endif()
      install(TARGETS ${p} RUNTIME DESTINATION ${KORV_INSTALL_SUITE}/${folder})
      install(FILES ${side} DESTINATION ${KORV_INSTALL_SUITE}/${folder})
      if(side_dirs)
        install(DIRECTORY ${side_dirs} DESTINATION ${KORV_INSTALL_SUITE}/${folder})
      endif()
      _korv_install_link(${KORV_INSTALL_SUITE}/${p} ${folder}/${p})
      foreach(other IN LISTS names)
        if(NOT other STREQUAL p AND IS_SYMLINK ${out}/${other})
          _korv_install_link(${KORV_INSTALL_SUITE}/${folder}/${other} ../${other})
        endif()
      endforeach()
    else()
      install(TARGETS ${p} RUNTIME DESTINATION ${KORV_INSTALL_SUITE})
    endif()
    _korv_install_link(bin/${p} ../${KORV_INSTALL_SUITE}/${p})
    get_target_property(links ${p} LINK_LIBRARIES)
    if(korv_platform_gui_qt IN_LIST links)
      list(APPEND windowed ${p})
    endif()
  endforeach()
  # The suite directory's own files; its links to the programs are replaced
  # by the programs above.
  set(excluded)
  foreach(p IN LISTS names)
    list(APPEND excluded PATTERN ${p} EXCLUDE)
  endforeach()
  install(DIRECTORY ${KORV_SUITE_DIR}/ DESTINATION ${KORV_INSTALL_SUITE} ${excluded})
  set(KORV_WINDOWED_PROGRAMS ${windowed} PARENT_SCOPE)
endfunction()

# The code of korv_install_desktop_entry(ENTRY PROGRAM), run by the install:
# writes ENTRY into PREFIX/share/applications with Exec and TryExec naming
# PREFIX/bin/PROGRAM (the command quoted and escaped as desktop entries
# want: a quoted argument escapes " ` $ and \ with a backslash, the file's
# strings escape the backslash again, and % is doubled).
install(CODE [[
function(korv_install_desktop_entry entry program)
  set(bin "${CMAKE_INSTALL_PREFIX}/bin/${program}")
  set(quoted "${bin}")
  string(REPLACE "\\" "\\\\\\\\" quoted "${quoted}")
  foreach(c "\"" "`" "$")
    string(REPLACE "${c}" "\\\\${c}" quoted "${quoted}")
  endforeach()
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" tryexec "${bin}")
  file(READ "${entry}" text)
  foreach(end "\n" " ")
    string(REPLACE "\nExec=${program}${end}" "\nExec=\"${quoted}\"${end}" text "${text}")
  endforeach()
  string(REPLACE "\nTryExec=${program}\n" "\nTryExec=${tryexec}\n" text "${text}")
  get_filename_component(name "${entry}" NAME)
  set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
  file(MAKE_DIRECTORY "${dest}")
  message(STATUS "Installing: ${dest}/${name}")
  file(WRITE "${dest}/${name}" "${text}")
endfunction()
]])

# korv_install_desktop_entries(program ...): a desktop entry and an icon for
# each windowed program of desktop/entries.txt (lines "program|name|comment|
# icon|arguments", the icon relative to the source directory).
function(korv_install_desktop_entries)
  file(STRINGS ${PROJECT_SOURCE_DIR}/desktop/entries.txt lines REGEX "^[^#]")
  set(dir ${PROJECT_BINARY_DIR}/desktop)
  file(MAKE_DIRECTORY ${dir})
  set(made)
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(LENGTH fields n)
    if(NOT n EQUAL 5)
      message(FATAL_ERROR "desktop/entries.txt: not five fields: ${line}")
    endif()
    list(GET fields 0 program)
    list(GET fields 1 name)
    list(GET fields 2 comment)
    list(GET fields 3 icon)
    list(GET fields 4 arguments)
    if(NOT program IN_LIST ARGN)
      continue()
    endif()
    set(exec ${program})
    if(arguments)
      string(APPEND exec " ${arguments}")
    endif()
    set(entry ${dir}/korv-${program}.desktop)
    file(WRITE ${entry}.new
"[Desktop Entry]
Type=Application
Version=1.0
Name=${name}
GenericName=${name}
Comment=${comment}
Exec=${exec}
TryExec=${program}
Icon=korv-${program}
Terminal=false
Categories=Science;Physics;
")
    file(COPY_FILE ${entry}.new ${entry} ONLY_IF_DIFFERENT)
    file(REMOVE ${entry}.new)
    # The width and height of a PNG: the first two words of its header chunk.
    file(READ ${PROJECT_SOURCE_DIR}/${icon} head LIMIT 24 HEX)
    if(NOT head MATCHES "^89504e470d0a1a0a0000000d49484452(........)(........)$")
      message(FATAL_ERROR "desktop/entries.txt: ${icon} is not a PNG")
    endif()
    math(EXPR width "0x${CMAKE_MATCH_1}")
    math(EXPR height "0x${CMAKE_MATCH_2}")
    if(NOT width EQUAL height)
      message(FATAL_ERROR "desktop/entries.txt: ${icon} is not square")
    endif()
    set(size ${width})
    configure_file(${PROJECT_SOURCE_DIR}/${icon} ${dir}/icons/${size}x${size}/korv-${program}.png COPYONLY)
    # Installed, the entry starts the command by its full path, so that a
    # desktop finds it whatever its PATH (a prefix's bin folder is not on
    # every session's PATH); the prefix is known only then.
    install(CODE "korv_install_desktop_entry(\"${entry}\" ${program})")
    install(FILES ${dir}/icons/${size}x${size}/korv-${program}.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
    list(APPEND made ${entry})
  endforeach()
  set(KORV_DESKTOP_ENTRIES ${made} PARENT_SCOPE)
endfunction()
