# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE).  The Debian
# package takes its run-time packages from dpkg-shlibdeps, run on the files
# that `file` calls executables; without dpkg-shlibdeps CPack leaves them out
# with a note, which gives a package that installs anywhere and then fails to
# start.  Stop instead, naming what to install.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(KORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(KORV_FILE file)
  if(NOT KORV_DPKG_SHLIBDEPS OR NOT KORV_FILE)
    message(FATAL_ERROR "dpkg-shlibdeps and file are needed for the package's run-time packages "
                        "(Debian: dpkg-dev and file, which scripts/setup.sh installs)")
  endif()
endif()
