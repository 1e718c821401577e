include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The three libraries must stay side by side: the control library loads the other two from its own folder.
install(TARGETS ZqLynsor ZQGigEVision EXPORT ZqLynsor INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS Tolvane)
install(FILES include/ZqLynsor.h include/ZQGigEVision.h TYPE INCLUDE)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZqLynsor)
install(EXPORT ZqLynsor FILE ZqLynsorConfig.cmake NAMESPACE ZqLynsor:: DESTINATION ${package_dir})
write_basic_package_version_file(ZqLynsorConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZqLynsorConfigVersion.cmake DESTINATION ${package_dir})

# Relative to the file itself, so that it holds for any prefix given at install time.
file(RELATIVE_PATH include_from_lib ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/ZqLynsor.pc.in ZqLynsor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ZqLynsor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
