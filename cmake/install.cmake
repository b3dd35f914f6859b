# What `cmake --install` puts under the prefix: the tool, the three libraries
# with their public headers, the man page, the licence, a CMake package so
# that a consumer can write
#     find_package(torvik CONFIG REQUIRED)
#     target_link_libraries(app PRIVATE torvik::nolt)   # or torvik::lzss, or torvik::c
# and a pkg-config file for projects built without CMake.
#
# Each rule names the component it belongs to, so that a package can take
# what suits its platform (packaging.cmake):
#   tool           the executable
#   manual         its man page
#   libraries      the libraries, their headers, the CMake and pkg-config files
#   documentation  the README
#   licence        the licence, under the name it has in the sources
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TORVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/torvik)
set(TORVIK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS torvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/man/torvik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
# Linked to shared libraries, the tool finds them from its own folder, and
# the containers find the codec beside them, as the C interface finds both, under whatever prefix the tree
# is installed or unpacked; in the build tree CMake's own run paths serve.
if(BUILD_SHARED_LIBS AND NOT WIN32)
    if(APPLE)
        set(origin @loader_path)
    else()
        set(origin \$ORIGIN)
    endif()
    file(RELATIVE_PATH libdir_from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(torvik PROPERTIES INSTALL_RPATH ${origin}/${libdir_from_bindir})
    set_target_properties(torvik_nolt torvik_c PROPERTIES INSTALL_RPATH ${origin})
endif()

install(TARGETS torvik_lzss torvik_nolt torvik_c EXPORT torvikTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libraries
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
)
# The public headers alone: each library's include/ folder, and the two that
# the build writes. The internals in src/ stay behind.
install(DIRECTORY
        ${PROJECT_SOURCE_DIR}/lzss/include/
        ${PROJECT_SOURCE_DIR}/nolt/include/
        ${PROJECT_SOURCE_DIR}/capi/include/
        ${TORVIK_GENERATED_INCLUDE_DIR}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT libraries
    FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")

install(EXPORT torvikTargets NAMESPACE torvik:: DESTINATION ${TORVIK_CMAKE_DIR} COMPONENT libraries)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/torvikConfig.cmake.in
    ${PROJECT_BINARY_DIR}/torvikConfig.cmake INSTALL_DESTINATION ${TORVIK_CMAKE_DIR})
# The same promise as the libraries' soname: any 1.x serves where 1.0 was
# asked for, and a change that breaks the ABI raises the major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/torvikConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/torvikConfig.cmake ${PROJECT_BINARY_DIR}/torvikConfigVersion.cmake
    DESTINATION ${TORVIK_CMAKE_DIR} COMPONENT libraries)

# torvik.pc finds the prefix from its own place, ${pcfiledir}, so that the
# same file serves under any prefix the tree is installed or unpacked to,
# the Debian package's among them. Only folders that are set as absolute
# paths are written as they stand.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
    set(TORVIK_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(TORVIK_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
    set(TORVIK_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
    file(RELATIVE_PATH prefix_from_pcfiledir /${TORVIK_PKGCONFIG_DIR} /)
    string(REGEX REPLACE "/$" "" prefix_from_pcfiledir ${prefix_from_pcfiledir})
    set(TORVIK_PC_PREFIX "\${pcfiledir}/${prefix_from_pcfiledir}")
    set(TORVIK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(TORVIK_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# Each library before those it calls, as a static link needs them.
get_target_property(TORVIK_PC_C_NAME torvik_c OUTPUT_NAME)
get_target_property(TORVIK_PC_NOLT_NAME torvik_nolt OUTPUT_NAME)
get_target_property(TORVIK_PC_LZSS_NAME torvik_lzss OUTPUT_NAME)
# A C program that links the static libraries with the C compiler names
# the C++ runtime too: `pkg-config --libs --static` gives it.
list(TRANSFORM TORVIK_CXX_RUNTIME_LIBRARIES PREPEND -l OUTPUT_VARIABLE TORVIK_PC_CXX_RUNTIME)
list(JOIN TORVIK_PC_CXX_RUNTIME " " TORVIK_PC_CXX_RUNTIME)
configure_file(${PROJECT_SOURCE_DIR}/cmake/torvik.pc.in ${PROJECT_BINARY_DIR}/torvik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/torvik.pc DESTINATION ${TORVIK_PKGCONFIG_DIR} COMPONENT libraries)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
