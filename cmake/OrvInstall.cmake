# What `cmake --install` puts under the prefix: the two libraries with the headers their users
# include, a CMake package and pkg-config files for them; the programs with man pages, desktop
# entries and icons; the readable resources and the demo's files under share/orvane/.
#
# Everything installed finds what it needs relative to itself: programs reach the libraries
# through a RUNPATH under $ORIGIN, liborvcore.so loads liborvlib.so from its own folder, and the
# pkg-config and CMake files compute the prefix from where they lie. An installed tree may be
# moved or copied as a whole.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The programs the guide presents as tools.
set(ORV_INSTALLED_PROGRAMS hostscreen hostterm hostprint printfile lpdserver xmlbroker ohioscreen tracedump
    hsvdump runscript orvcom orvpool comhost kilnex)
set(ORV_DATA_DIR ${CMAKE_INSTALL_DATADIR}/orvane)
set(ORV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)

foreach(_dir BINDIR LIBDIR INCLUDEDIR DATADIR MANDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${_dir} must be relative to the prefix, so that an installed tree can move")
  endif()
endforeach()
# The path from one installed folder to another, both relative to the prefix.
function(orv_install_relative out from to)
  file(RELATIVE_PATH _rel /prefix/${from} /prefix/${to})
  if(_rel STREQUAL "")
    set(_rel .)
  endif()
  set(${out} ${_rel} PARENT_SCOPE)
endfunction()

# Components: the libraries a program needs at run time, what a developer builds against, and
# the programs with their pages, entries and files.
set(_lib COMPONENT libraries)
set(_dev COMPONENT development)
set(_bin COMPONENT programs)

# The libraries. liborvlib.so needs liborvcore.so beside it; the build tree's paths are dropped.
set_target_properties(orvcore orvlib PROPERTIES INSTALL_RPATH "$ORIGIN")
orv_install_relative(_bin_to_lib ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
set_target_properties(${ORV_INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
# A user's program includes "engine/tn3270/Orv3270E.h" as the examples do, with C++20, and the
# headers name pugixml's and (for liborvlib.so's Qt halves) Qt's.
target_include_directories(orvcore INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/orvane>)
target_compile_features(orvcore INTERFACE $<INSTALL_INTERFACE:cxx_std_20>)
target_link_libraries(orvcore INTERFACE $<INSTALL_INTERFACE:pugixml::pugixml> $<INSTALL_INTERFACE:Threads::Threads>)
target_link_libraries(orvlib INTERFACE $<INSTALL_INTERFACE:Qt6::Widgets>)
install(TARGETS orvcore orvlib EXPORT OrvaneTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ${_lib} NAMELINK_COMPONENT development)

# The headers: those the examples include, and what they include in turn, of the floors the two
# libraries hold. Found when installing, so that a new include needs no list kept by hand.
set(_floors platform engine emulator printing automation activex)
install(CODE "set(ORV_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
set(ORV_HEADER_FLOORS ${_floors})
set(ORV_HEADER_DESTINATION [[${CMAKE_INSTALL_INCLUDEDIR}/orvane]])" ${_dev})
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvInstallHeaders.cmake ${_dev})

# The CMake package: find_package(Orvane) gives Orvane::orvcore and Orvane::orvlib.
install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${ORV_CMAKE_DIR} ${_dev})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OrvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/OrvaneConfig.cmake INSTALL_DESTINATION ${ORV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/OrvaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/OrvaneConfig.cmake ${PROJECT_BINARY_DIR}/package/OrvaneConfigVersion.cmake
        DESTINATION ${ORV_CMAKE_DIR} ${_dev})

# pkg-config: the prefix is where the .pc file lies, so a moved tree still answers right.
orv_install_relative(ORV_PC_TO_PREFIX ${CMAKE_INSTALL_LIBDIR}/pkgconfig .)
foreach(_pc orvcore orvlib)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${PROJECT_BINARY_DIR}/package/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${_dev})
endforeach()

# The programs.
install(TARGETS ${ORV_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${_bin})

# The readable forms of what is compiled in, and the demo's screens, model, templates, scripts
# and hotspot set.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/codepages ${PROJECT_SOURCE_DIR}/resources/typelib
                  ${PROJECT_SOURCE_DIR}/resources/demo
        DESTINATION ${ORV_DATA_DIR} ${_bin})

# The desktop: an entry and an icon for each windowed program.
foreach(_program kilnex hostterm)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/orvane-${_program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications ${_bin})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/orvane-${_program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${_bin})
endforeach()

# A man page for each program, made from its --help.
find_program(ORV_HELP2MAN help2man)
if(ORV_HELP2MAN)
  set(_pages)
  foreach(_program IN LISTS ORV_INSTALLED_PROGRAMS)
    set(_page ${PROJECT_BINARY_DIR}/man/${_program}.1)
    add_custom_command(OUTPUT ${_page}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${ORV_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${_program}>
              -DVERSION=${PROJECT_VERSION} -DPAGE=${_page} -P ${CMAKE_CURRENT_LIST_DIR}/OrvManPage.cmake
      DEPENDS ${_program} ${CMAKE_CURRENT_LIST_DIR}/OrvManPage.cmake
      COMMENT "Writing the man page of ${_program}")
    list(APPEND _pages ${_page})
  endforeach()
  add_custom_target(orv_man_pages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${_bin})
else()
  message(WARNING "help2man is missing (tools/deps installs it): no man pages are installed")
endif()
