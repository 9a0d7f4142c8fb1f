# Packaging: the Debian package (cpack -G DEB) of everything the project installs.
#
# The package holds whatever the project's install rules put in place, so another program of
# the project (genlist-import, say) is packaged just by having install rules of its own, its
# manual page included; dpkg-shlibdeps then adds the libraries it links against to the
# package's dependencies. Include this file last in the top-level CMakeLists.txt, so that the
# description below sees every program target.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME genlist)
set(CPACK_PACKAGE_VENDOR "the genlist authors")
set(CPACK_PACKAGE_CONTACT "the genlist authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web page listing the individuals of a genealogy data file")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Installed programs go into the package without their symbols and debug information.
set(CPACK_STRIP_FILES ON)

# A Debian package installs under /usr, whatever CMAKE_INSTALL_PREFIX says.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package's long description; its first line is the summary above.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "genlist reads the individual data file idata.kvr (a block of 22 lines per individual)\n"
       "and writes one HTML page listing every individual with a male or female picture, the\n"
       "full name and the birth and death dates. The pictures are installed in\n"
       "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/genlist; "
       "copy them beside the page.")
if(TARGET genlist-import)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "\ngenlist-import turns a GEDCOM file into an idata.kvr data file.")
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # genlist_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the genlist authors")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the shared libraries the installed programs link against, as
# dpkg-shlibdeps (package dpkg-dev) finds them when the package is built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
