# Debian packages of the install rules (cmake/OrvInstall.cmake), made by `cpack` in the build
# folder: liborvane0 (the two libraries), liborvane-dev (headers, CMake package, pkg-config
# files) and orvane (the programs, their man pages, desktop entries and the demo's files).
# dpkg-shlibdeps finds what the files link; what the library loads on first use is named here.
# Each component's description begins with its package's one-line summary.
set(ORV_PACKAGE_MAINTAINER "Orvane maintainers <orvane@invalid>" CACHE STRING
    "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libraries development programs)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS libraries)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS libraries)
# Each package that depends on liborvane0 asks for this very version of it.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME liborvane0)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SHLIBDEPS ON)
# Loaded with their first call (platform/LoadedLibrary.h), so no link names them.
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_DEPENDS "libcurl4, libcups2")
set(CPACK_COMPONENT_LIBRARIES_DESCRIPTION "The libraries of Orvane host access.
liborvcore.so: 3270 and 5250 sessions, printing, automation and the object runtime, without Qt;
liborvlib.so: all of it, with the Qt windows and the OrvLib component library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liborvane-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The headers include pugixml's and, for liborvlib.so, Qt's.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libpugixml-dev, qt6-base-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Building programs on the libraries of Orvane host access.
The headers under include/orvane, the CMake package Orvane and the pkg-config files orvcore and orvlib.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in a package's folder: the programs' libraries are in the one beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../libraries${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
list(JOIN ORV_INSTALLED_PROGRAMS ", " _programs)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "The programs of Orvane host access, with the demo's files.\n${_programs}.")

include(CPack)
