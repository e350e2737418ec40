# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE).  The Debian
# package takes its run-time packages from dpkg-shlibdeps; CPack leaves them
# out with a note when the tool is missing, which gives a package that
# installs anywhere and then fails to start.  Stop instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(KORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT KORV_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is not installed (Debian: dpkg-dev, which scripts/setup.sh installs): "
                        "the package would name none of the run-time packages it needs")
  endif()
endif()
