# Packages made by CPack from the install rules (install.cmake), in a build
# of TORVIK as the top-level project:
#
#   cpack -G DEB   Debian packages, from a build configured with
#                  -DCMAKE_INSTALL_PREFIX=/usr. With static libraries (the
#                  default) one package, torvik: the tool, its man page, the
#                  libraries with their headers, CMake and pkg-config files.
#                  With shared libraries, split as Debian splits a library:
#                    torvik         the tool and its man page
#                    libtorvik1     the shared libraries, named after the
#                                   soname of the C interface's, libtorvik.so.1
#                    libtorvik-dev  the headers, the libraries' unversioned
#                                   links, the CMake and pkg-config files
#                  Each holds, under share/doc/PACKAGE, the licence as a
#                  machine-readable copyright file and the changelog, made
#                  from NEWS.
#   cpack -G TGZ   the tree of all of them, in one folder, torvik-VERSION-SYSTEM/.
#   cpack -G ZIP   in a Windows build: torvik-VERSION-win64.zip, one folder of
#                  that name holding torvik.exe, the README and the licence,
#                  and nothing that a Windows user of the tool has no use for.
#
# Settings that differ by generator are in the project config file that
# cpack reads for each (CPackProjectConfig.cmake).
set(TORVIK_PACKAGE_MAINTAINER "The TORVIK developers <maintainers@torvik.invalid>" CACHE STRING
    "Maintainer named in the Debian packages and their changelog (Name <address>)")

set(CPACK_PACKAGE_NAME torvik)
set(CPACK_PACKAGE_VENDOR "The TORVIK developers")
set(CPACK_PACKAGE_CONTACT ${TORVIK_PACKAGE_MAINTAINER})
# For the installer generators, which show them; CPack's defaults are its own.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Packages carry no symbol tables: nobody debugs a release from them.
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    # Windows users unpack the archive and start the tool from its folder:
    # torvik.exe at the top, with whatever DLLs a shared build makes it
    # need, and the two texts under names that Windows opens.
    install(TARGETS torvik RUNTIME DESTINATION . COMPONENT windows_archive EXCLUDE_FROM_ALL)
    if(BUILD_SHARED_LIBS)
        install(TARGETS torvik_lzss torvik_nolt RUNTIME DESTINATION .
            COMPONENT windows_archive EXCLUDE_FROM_ALL)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .
        COMPONENT windows_archive EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
        COMPONENT windows_archive EXCLUDE_FROM_ALL)
    set(CPACK_COMPONENTS_ALL windows_archive)
    include(CPack)
    return()
endif()

set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB TGZ)
else()
    set(CPACK_GENERATOR TGZ)
endif()
# Both hold the tree under the prefix the build was configured for, as dpkg
# unpacks it at /.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

# The packages and the components that each takes. A static build has no
# runtime component and makes one package of all.
set(CPACK_COMPONENTS_ALL tool documentation development)
if(BUILD_SHARED_LIBS)
    set(tool_package torvik)
    set(library_package libtorvik${PROJECT_VERSION_MAJOR})
    set(development_package libtorvik-dev)
    set(packages tool_package library_package development_package)
    list(APPEND CPACK_COMPONENTS_ALL runtime)
    set(CPACK_COMPONENT_RUNTIME_GROUP library_package)
    set(CPACK_COMPONENT_DEVELOPMENT_GROUP development_package)
else()
    set(tool_package torvik)
    set(packages tool_package)
    set(CPACK_COMPONENT_DEVELOPMENT_GROUP tool_package)
endif()
set(CPACK_COMPONENT_TOOL_GROUP tool_package)
set(CPACK_COMPONENT_DOCUMENTATION_GROUP tool_package)

# Debian's rules for the files of a package, which the tarball follows too
# so that it holds the same tree: man pages are compressed, without a name
# or time stamp that would make two builds differ, and so is the changelog.
# A plain install keeps the man page as it is.
find_program(TORVIK_GZIP gzip)
if(NOT TORVIK_GZIP)
    message(STATUS "gzip not found: no packages can be made")
    return()
endif()
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
add_custom_command(OUTPUT ${debian_dir}/torvik.1.gz
    COMMAND ${TORVIK_GZIP} -9nc ${TORVIK_MAN_PAGE} > ${debian_dir}/torvik.1.gz
    DEPENDS ${TORVIK_MAN_PAGE}
    VERBATIM)
install(FILES ${debian_dir}/torvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT compressed_manual EXCLUDE_FROM_ALL)
list(APPEND CPACK_COMPONENTS_ALL compressed_manual)
set(CPACK_COMPONENT_COMPRESSED_MANUAL_GROUP tool_package)

# The changelog is made from NEWS, whose newest release is the project's
# version, so that no package says it is what it is not.
torvik_debian_changelog(${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_VERSION} "${TORVIK_PACKAGE_MAINTAINER}"
    ${debian_dir}/changelog)
add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${TORVIK_GZIP} -9nc ${debian_dir}/changelog > ${debian_dir}/changelog.gz
    DEPENDS ${debian_dir}/changelog
    VERBATIM)
add_custom_target(torvik_debian_files ALL DEPENDS ${debian_dir}/torvik.1.gz ${debian_dir}/changelog.gz)

# The copyright file in Debian's machine-readable form, its licence text
# taken from LICENSE: every line indented by one space, an empty line
# written as a lone full stop.
include(${PROJECT_SOURCE_DIR}/cmake/licence.cmake)
string(REGEX REPLACE "\n\n" "\n.\n" TORVIK_DEBIAN_LICENCE_TEXT "${TORVIK_LICENCE_TEXT}")
string(REGEX REPLACE "\n" "\n " TORVIK_DEBIAN_LICENCE_TEXT " ${TORVIK_DEBIAN_LICENCE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${debian_dir}/copyright @ONLY)

# Each package's own folder under share/doc gets both, as Debian wants.
foreach(package IN LISTS packages)
    string(TOUPPER ${package} component)
    set(CPACK_COMPONENT_${component}_DOCS_GROUP ${package})
    install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${${package}}
        COMPONENT ${package}_docs EXCLUDE_FROM_ALL)
    list(APPEND CPACK_COMPONENTS_ALL ${package}_docs)
endforeach()

# A static position-independent tool is an ELF file of the type of a
# shared library without the NEEDED entries of one, which lintian reports;
# the override says why that is no fault (cmake/debian/lintian-overrides).
get_target_property(tool_link_options torvik LINK_OPTIONS)
if("-static-pie" IN_LIST tool_link_options)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME torvik
        COMPONENT lintian_overrides EXCLUDE_FROM_ALL)
    list(APPEND CPACK_COMPONENTS_ALL lintian_overrides)
    set(CPACK_COMPONENT_LINTIAN_OVERRIDES_GROUP tool_package)
endif()

# Debian's control fields, package by package. The dependencies are what
# dpkg-shlibdeps finds that the binaries need, whichever way they were
# linked, beside the libraries' own package: the tool's shared libraries
# are found in the build tree, and their package is named here.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
foreach(library torvik_lzss torvik_nolt torvik_c)
    get_target_property(library_dir ${library} BINARY_DIR)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${library_dir})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_TOOL_PACKAGE_PACKAGE_NAME ${tool_package})
set(CPACK_DEBIAN_TOOL_PACKAGE_PACKAGE_SECTION devel)
# Descriptions as Debian shows them, within 80 columns: the synopsis, then
# the long description, whose lines CPack indents by a space, with a full
# stop alone between paragraphs.
set(about_torvik
    "TORVIK compresses a data file of up to 64 KiB into a NOLT file, which NOLT"
    "programs on the WonderWitch handheld expand at run time, and expands NOLT"
    "files back. Its output is fixed byte for byte by its input."
    ".")
if(BUILD_SHARED_LIBS)
    string(JOIN "\n" CPACK_DEBIAN_TOOL_PACKAGE_DESCRIPTION
        "compressor and expander for WonderWitch NOLT data files" ${about_torvik}
        "This package holds the command-line tool and its man page.")
    set(CPACK_DEBIAN_TOOL_PACKAGE_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION})")

    set(CPACK_DEBIAN_LIBRARY_PACKAGE_PACKAGE_NAME ${library_package})
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_PACKAGE_SECTION libs)
    string(JOIN "\n" CPACK_DEBIAN_LIBRARY_PACKAGE_DESCRIPTION
        "libraries for WonderWitch NOLT data files" ${about_torvik}
        "This package holds the shared libraries: torvik_lzss, the LZSS codec,"
        "torvik_nolt, the NOLT containers over it, and torvik, their C interface.")
    # A shlibs file for the packages that link the libraries, and dpkg's
    # ldconfig trigger, which makes the calls of ldconfig that CPack writes
    # into maintainer scripts needless (drop_ldconfig_calls.cmake).
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
    file(WRITE ${debian_dir}/triggers "activate-noawait ldconfig\n")
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_PACKAGE_CONTROL_EXTRA ${debian_dir}/triggers)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/drop_ldconfig_calls.cmake)

    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_NAME ${development_package})
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_DEPENDS "${library_package} (= ${PROJECT_VERSION})")
    string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DESCRIPTION
        "development files for the WonderWitch NOLT libraries" ${about_torvik}
        "This package holds what building against the libraries needs: the C++20"
        "and C headers, the libraries' links, a CMake package and a pkg-config"
        "file.")
else()
    string(JOIN "\n" CPACK_DEBIAN_TOOL_PACKAGE_DESCRIPTION
        "compressor and expander for WonderWitch NOLT data files" ${about_torvik}
        "This package holds the command-line tool with its man page, and the"
        "libraries it is built on, torvik_lzss (the LZSS codec), torvik_nolt (the"
        "NOLT containers) and torvik (their C interface), with their C++20 and C"
        "headers, a CMake package and a pkg-config file.")
endif()

include(CPack)
