# What `cmake --install` puts under the prefix: the tool, the two libraries
# with their public headers, the man page, the licence, and a CMake package
# so that a consumer can write
#     find_package(torvik CONFIG REQUIRED)
#     target_link_libraries(app PRIVATE torvik::nolt)   # or torvik::lzss
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TORVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/torvik)

install(TARGETS torvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS torvik_lzss torvik_nolt EXPORT torvikTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
)
# The public headers alone: each library's include/ folder, and the two that
# the build writes. The internals in src/ stay behind.
install(DIRECTORY
        ${PROJECT_SOURCE_DIR}/lzss/include/
        ${PROJECT_SOURCE_DIR}/nolt/include/
        ${TORVIK_GENERATED_INCLUDE_DIR}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.hpp")
install(FILES ${PROJECT_SOURCE_DIR}/man/torvik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT torvikTargets NAMESPACE torvik:: DESTINATION ${TORVIK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/torvikConfig.cmake.in
    ${PROJECT_BINARY_DIR}/torvikConfig.cmake INSTALL_DESTINATION ${TORVIK_CMAKE_DIR})
# The same promise as the libraries' soname: any 1.x serves where 1.0 was
# asked for, and a change that breaks the ABI raises the major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/torvikConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/torvikConfig.cmake ${PROJECT_BINARY_DIR}/torvikConfigVersion.cmake
    DESTINATION ${TORVIK_CMAKE_DIR})
