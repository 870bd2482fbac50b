# What `cmake --install` installs: the library, its public headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

set(packageDir "${CMAKE_INSTALL_LIBDIR}/cmake/Velnor")
install(TARGETS Velnor EXPORT Velnor FILE_SET HEADERS)

# The library's own dependencies are private, so the exported target is the whole package.
install(EXPORT Velnor NAMESPACE Velnor:: FILE VelnorConfig.cmake DESTINATION "${packageDir}")
write_basic_package_version_file(VelnorConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/VelnorConfigVersion.cmake" DESTINATION "${packageDir}")

# Its paths are relative to the file itself, so they hold for any prefix.
if(NOT WIN32)
    file(RELATIVE_PATH includeDirFromPc "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
    configure_file(cmake/velnor.pc.in velnor.pc @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/velnor.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
