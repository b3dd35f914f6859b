# Packages made by CPack from the install rules (install.cmake), in a build
# of TORVIK as the top-level project:
#
#   cpack -G DEB   a Debian package of the whole install: the tool, its man
#                  page, the libraries with their headers, CMake and
#                  pkg-config files, the README, and the licence as Debian
#                  keeps it, share/doc/torvik/copyright. Configure with
#                  -DCMAKE_INSTALL_PREFIX=/usr for a package that installs
#                  where Debian's own do.
#   cpack -G TGZ   the same tree, as a tarball.
#   cpack -G ZIP   in a Windows build: torvik-VERSION-win64.zip, holding
#                  torvik.exe, the README and the licence, and nothing that a
#                  Windows user of the tool has no use for.
set(TORVIK_PACKAGE_MAINTAINER "The TORVIK developers" CACHE STRING
    "Maintainer named in the Debian package (Name <address>)")

set(CPACK_PACKAGE_NAME torvik)
set(CPACK_PACKAGE_VENDOR "The TORVIK developers")
set(CPACK_PACKAGE_CONTACT ${TORVIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compressor and expander for WonderWitch NOLT data files")
# Lines as Debian shows them, within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "TORVIK compresses a data file of up to 64 KiB into a NOLT file, which NOLT"
    "programs on the WonderWitch handheld expand at run time, and expands NOLT"
    "files back. Its output is fixed byte for byte by its input."
    ""
    "This package holds the command-line tool with its man page, and the two"
    "C++20 libraries it is built on, torvik_lzss (the LZSS codec) and"
    "torvik_nolt (the NOLT containers), with their headers, a CMake package and"
    "a pkg-config file.")
# For the installer generators, which show them; CPack's defaults are its own.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Packages carry no symbol tables: nobody debugs a release from them.
set(CPACK_STRIP_FILES ON)

# Each package takes its set of components, all of them in one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# An archive holds its tree alone, without a folder of its own around it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    # Windows users unpack the archive into a folder of its name, as
    # Explorer does, and start the tool from it: torvik.exe at the top, with
    # whatever DLLs a shared build makes it need, and the two texts under
    # names that Windows opens.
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
else()
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(CPACK_GENERATOR DEB TGZ)
    else()
        set(CPACK_GENERATOR TGZ)
    endif()
    # Debian's rules for the files of a package, which the tarball follows
    # too so that it holds the same tree: the licence is
    # share/doc/PACKAGE/copyright, and man pages are compressed, without a
    # name or time stamp that would make two builds differ. A plain install
    # keeps both as they are in the sources.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright
        COMPONENT copyright EXCLUDE_FROM_ALL)
    set(CPACK_COMPONENTS_ALL tool libraries documentation copyright)
    find_program(TORVIK_GZIP gzip)
    if(TORVIK_GZIP)
        set(compressed_page ${PROJECT_BINARY_DIR}/man/torvik.1.gz)
        add_custom_command(OUTPUT ${compressed_page}
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/torvik.1 ${PROJECT_BINARY_DIR}/man/torvik.1
            COMMAND ${TORVIK_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/torvik.1
            DEPENDS ${PROJECT_SOURCE_DIR}/man/torvik.1
            VERBATIM)
        add_custom_target(torvik_compressed_man_page ALL DEPENDS ${compressed_page})
        install(FILES ${compressed_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT compressed_manual EXCLUDE_FROM_ALL)
        list(APPEND CPACK_COMPONENTS_ALL compressed_manual)
    else()
        list(APPEND CPACK_COMPONENTS_ALL manual)
    endif()
    # Both hold the tree under the prefix the build was configured for, as
    # dpkg unpacks it at /.
    set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()

# Debian's control fields. The dependencies are what dpkg-shlibdeps finds
# that the binaries need, whichever way they were linked.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# In a shared build: a shlibs file for packages that link the libraries,
# and ldconfig run when they are installed or removed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
if(BUILD_SHARED_LIBS)
    file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
