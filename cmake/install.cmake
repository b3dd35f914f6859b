# What `cmake --install` puts under the prefix: the tool and its bash
# completion, the three libraries with their public headers, the man page,
# the licence, a CMake package so that a consumer can write
#     find_package(torvik CONFIG REQUIRED)
#     target_link_libraries(app PRIVATE torvik::nolt)   # or torvik::lzss, or torvik::c
# and a pkg-config file for projects built without CMake.
#
# Each rule names the component it belongs to, so that a package can take
# what suits its platform (packaging.cmake), as Debian splits a library:
#   tool           the executable, and its bash completion
#   manual         the man pages: the tool's, and the C interface's with
#                  a link for each of its calls
#   runtime        the shared libraries that programs load (none in a static
#                  build)
#   development    what building against the libraries needs: the headers,
#                  the static libraries, the shared ones' unversioned links,
#                  the CMake package and torvik.pc
#   documentation  the README and the pages that it leads to
#   licence        the licence, under the name it has in the sources
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TORVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/torvik)
set(TORVIK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS torvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
# The bash completion, in the folder under the prefix where bash-completion
# looks for a command's completion when it is first needed. Windows has no
# bash of its own to load it.
if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/completion/torvik.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME torvik COMPONENT tool)
endif()
# The man pages name the project's version: the tool's, and the C
# interface's, torvik(3), which `man` finds under the name of each of its
# calls too, through a link of that name.
set(TORVIK_MAN_PAGE ${PROJECT_BINARY_DIR}/man/torvik.1)
configure_file(${PROJECT_SOURCE_DIR}/man/torvik.1.in ${TORVIK_MAN_PAGE} @ONLY)
install(FILES ${TORVIK_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
set(TORVIK_C_MAN_PAGE ${PROJECT_BINARY_DIR}/man/torvik.3)
configure_file(${PROJECT_SOURCE_DIR}/man/torvik.3.in ${TORVIK_C_MAN_PAGE} @ONLY)
include(${PROJECT_SOURCE_DIR}/cmake/c_calls.cmake)
torvik_c_calls(${PROJECT_SOURCE_DIR}/capi/include/torvik/torvik.h TORVIK_C_CALLS)
set(links "")
foreach(call IN LISTS TORVIK_C_CALLS)
    file(CREATE_LINK torvik.3 ${PROJECT_BINARY_DIR}/man/${call}.3 SYMBOLIC COPY_ON_ERROR)
    list(APPEND links ${PROJECT_BINARY_DIR}/man/${call}.3)
endforeach()
install(FILES ${TORVIK_C_MAN_PAGE} ${links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT manual)
# Linked to shared libraries, the tool finds them from its own folder, and
# the containers and the C interface find the libraries they call beside
# them, under whatever prefix the tree is installed or unpacked; in the
# build tree CMake's own run paths serve.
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
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
)
# torvik.dll's exports, beside its import library, for linkers that take
# another kind of import library than MinGW's (capi/CMakeLists.txt).
if(TORVIK_C_DEF_FILE)
    install(FILES ${TORVIK_C_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()
# A shared build's static libraries (library.cmake), beside the shared
# ones' links, for programs that link them in. The CMake package names the
# shared ones; pkg-config and the linker find both.
if(TORVIK_STATIC_TWINS)
    install(TARGETS torvik_lzss_static torvik_nolt_static torvik_c_static
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()
# The public headers alone: each library's include/ folder, and the two that
# the build writes. The internals in src/ stay behind.
install(DIRECTORY
        ${PROJECT_SOURCE_DIR}/lzss/include/
        ${PROJECT_SOURCE_DIR}/nolt/include/
        ${PROJECT_SOURCE_DIR}/capi/include/
        ${TORVIK_GENERATED_INCLUDE_DIR}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT development
    FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")

install(EXPORT torvikTargets NAMESPACE torvik:: DESTINATION ${TORVIK_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/torvikConfig.cmake.in
    ${PROJECT_BINARY_DIR}/torvikConfig.cmake INSTALL_DESTINATION ${TORVIK_CMAKE_DIR})
# The same promise as the libraries' soname: any 1.x serves where 1.0 was
# asked for, and a change that breaks the ABI raises the major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/torvikConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/torvikConfig.cmake ${PROJECT_BINARY_DIR}/torvikConfigVersion.cmake
    DESTINATION ${TORVIK_CMAKE_DIR} COMPONENT development)

# torvik.pc names the prefix that it is installed under, as it stands:
# pkg-config leaves out the system's own folders only when they are spelt
# so, and so never prints -I/usr/include for a package installed in /usr.
# That prefix is known only when installing (`cmake --install --prefix`
# chooses another, and a package stages its tree elsewhere), so the file is
# made then. A tree moved after installing, or unpacked from a package
# elsewhere, is found through PKG_CONFIG_SYSROOT_DIR or
# --define-variable=prefix=.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    set(TORVIK_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
else()
    set(TORVIK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
    set(TORVIK_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
else()
    set(TORVIK_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# A program that links torvik.dll calls into it directly (torvik.h).
if(WIN32 AND BUILD_SHARED_LIBS)
    set(TORVIK_PC_DEFINES " -DTORVIK_DLL")
else()
    set(TORVIK_PC_DEFINES "")
endif()
# Each library before those it calls, as a static link needs them. MinGW's
# DLLs are linked through their import libraries, which a program linked
# with -static (for a self-contained runtime of its own) must name as
# files: under -static GNU ld looks for libNAME.a alone.
set(TORVIK_PC_LIBS "")
foreach(library torvik_c torvik_nolt torvik_lzss)
    get_target_property(name ${library} OUTPUT_NAME)
    if(MINGW AND BUILD_SHARED_LIBS)
        string(APPEND TORVIK_PC_LIBS " -l:${CMAKE_IMPORT_LIBRARY_PREFIX}${name}${CMAKE_IMPORT_LIBRARY_SUFFIX}")
    else()
        string(APPEND TORVIK_PC_LIBS " -l${name}")
    endif()
endforeach()
# A C program that links the static libraries with the C compiler names
# the C++ runtime too: `pkg-config --libs --static` gives it.
list(TRANSFORM TORVIK_CXX_RUNTIME_LIBRARIES PREPEND -l OUTPUT_VARIABLE TORVIK_PC_CXX_RUNTIME)
list(JOIN TORVIK_PC_CXX_RUNTIME " " TORVIK_PC_CXX_RUNTIME)
# The prefix stays a placeholder in the first pass, for the second, at
# install time.
set(TORVIK_PC_PREFIX "@TORVIK_PC_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/torvik.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/torvik.pc.in @ONLY)
install(CODE "
    set(TORVIK_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/pkgconfig/torvik.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/torvik.pc\" @ONLY)
    " COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/torvik.pc DESTINATION ${TORVIK_PKGCONFIG_DIR} COMPONENT development)

# The README, and beside it every file that a relative link of the README,
# or of a page that it leads to, names, each at the path that it has in the
# sources, so that every link works in an installed copy as it does there:
# the pages of docs/, the benchmark's figures (bench/README.md) and the
# screenshot of the page in the browser. The pages stay
# uncompressed, even in a Debian package, whose policy would otherwise
# compress the larger ones: a link to docs/c.md leads nowhere once the file
# is docs/c.md.gz. A new page in docs/ comes along by itself; a link to
# another file elsewhere in the sources needs a line here, or the packages'
# check (tests/install/check_packages.sh), which follows every link, fails.
#   torvik_install_documentation(DESTINATION COMPONENT [EXCLUDE_FROM_ALL])
function(torvik_install_documentation destination component)
    set(where COMPONENT ${component} ${ARGN})
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${destination} ${where})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${destination}/docs ${where}
        FILES_MATCHING PATTERN "*.md")
    install(FILES ${PROJECT_SOURCE_DIR}/bench/README.md DESTINATION ${destination}/bench ${where})
    install(FILES ${PROJECT_SOURCE_DIR}/web/screenshot.png DESTINATION ${destination}/web ${where})
endfunction()
torvik_install_documentation(${CMAKE_INSTALL_DOCDIR} documentation)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
