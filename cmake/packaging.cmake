# Packages made by CPack from the install rules (install.cmake), in a build
# of TORVIK as the top-level project. Each package comes from one kind of
# build alone, so that one file name never stands for two contents; cpack
# refuses the others (CPackProjectConfig.cmake):
#
#   cpack -G DEB   on Linux, from a build with shared libraries configured
#                  with -DCMAKE_INSTALL_PREFIX=/usr: the packages as Debian
#                  splits a library, each file in exactly one of them:
#                    torvik          the tool, linked to the shared libraries
#                                    and the system's runtime, its man page,
#                                    its bash completion, and the README
#                                    with the pages that it leads to
#                    libtorvik1      the three shared libraries, named after
#                                    the soname of the C interface's,
#                                    libtorvik.so.1, which all three share
#                    libtorvik-dev   the headers, the static libraries and the
#                                    shared ones' links, the CMake package,
#                                    torvik.pc and the C interface's man page
#                    python3-torvik  the Python package, over libtorvik1
#                  Each holds, under share/doc/PACKAGE, the licence as a
#                  machine-readable copyright file and the changelog, made
#                  from NEWS.
#   cpack -G TGZ   from a build with static libraries:
#                  torvik-VERSION-SYSTEM.tar.gz, the tree that `cmake
#                  --install` makes, in one folder of that name, with a
#                  torvik.pc that finds the tree wherever it is unpacked: the
#                  self-contained tool and the static libraries, for a system
#                  that the packages do not serve.
#   cpack -G ZIP   in a Windows build. From a static build,
#                  torvik-VERSION-win64.zip: one folder of that name holding
#                  torvik.exe, the README with the pages that it leads to
#                  and the licence, and nothing that a Windows user of the
#                  tool has no use for. From a shared build,
#                  libtorvik-VERSION-win64.zip: for programs in other
#                  languages, torvik.dll, which needs no other DLL, and
#                  torvik.def, its exports for Microsoft's linker; for C++
#                  programs the C++ libraries' two DLLs; the import
#                  libraries, the headers, the CMake package and torvik.pc,
#                  as `cmake --install` lays them out, in one folder of that
#                  name.
#
# Settings that differ by generator are in the project config file that
# cpack reads for each (CPackProjectConfig.cmake); CPACK_TORVIK_ variables
# carry what it needs to know of the build.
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
set(CPACK_TORVIK_SHARED_LIBRARIES ${BUILD_SHARED_LIBS})
set(CPACK_TORVIK_PC_FILE ${TORVIK_PKGCONFIG_DIR}/torvik.pc)

# Every file in a package carries the date of the release, as NEWS has it,
# unless SOURCE_DATE_EPOCH names another when cpack runs: so two builds of
# the same sources make the same packages, byte for byte.
list(GET TORVIK_NEWS_VERSIONS 0 newest_release)
set(CPACK_TORVIK_RELEASE_EPOCH ${TORVIK_NEWS_EPOCH_${newest_release}})

# What a plain `cmake --install` installs; an archive holds the same.
set(CPACK_TORVIK_INSTALL_COMPONENTS tool manual runtime development documentation licence)

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    if(BUILD_SHARED_LIBS)
        # The libraries, for other languages' programs: the prefix tree of
        # the install, under a name of its own beside the tool's zip.
        set(CPACK_PACKAGE_FILE_NAME libtorvik-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
        set(CPACK_COMPONENTS_ALL runtime development documentation licence)
    else()
        # Windows users unpack the archive and start the tool from its
        # folder: torvik.exe at the top, and the README and the licence
        # under names that Windows opens, the README's pages beside it
        # (install.cmake).
        install(TARGETS torvik RUNTIME DESTINATION . COMPONENT windows_archive EXCLUDE_FROM_ALL)
        torvik_install_documentation(. windows_archive EXCLUDE_FROM_ALL)
        install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
            COMPONENT windows_archive EXCLUDE_FROM_ALL)
        set(CPACK_COMPONENTS_ALL windows_archive)
    endif()
    include(CPack)
    return()
endif()

set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
if(NOT BUILD_SHARED_LIBS)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_COMPONENTS_ALL ${CPACK_TORVIK_INSTALL_COMPONENTS})
    include(CPack)
    return()
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
endif()

# The Debian packages, and the components that each takes.
set(tool_package torvik)
set(library_package libtorvik${PROJECT_VERSION_MAJOR})
set(development_package libtorvik-dev)
set(python_package python3-torvik)
set(packages tool_package library_package development_package python_package)
set(CPACK_COMPONENTS_ALL tool runtime development python)
set(CPACK_COMPONENT_TOOL_GROUP tool_package)
set(CPACK_COMPONENT_RUNTIME_GROUP library_package)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development_package)
set(CPACK_COMPONENT_PYTHON_GROUP python_package)
set(CPACK_COMPONENT_DOCUMENTATION_GROUP tool_package)
list(APPEND CPACK_COMPONENTS_ALL documentation)

# Debian's rules for the files of a package: man pages are compressed,
# without a name or time stamp that would make two builds differ, a page
# under several names is a symbolic link, and the changelog is compressed
# too. A plain install keeps the man pages as they are.
find_program(TORVIK_GZIP gzip)
if(NOT TORVIK_GZIP)
    message(STATUS "gzip not found: no Debian packages can be made")
    return()
endif()
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
set(debian_manuals ${debian_dir}/man1/torvik.1.gz ${debian_dir}/man3/torvik.3.gz)
foreach(page IN LISTS debian_manuals)
    get_filename_component(folder ${page} DIRECTORY)
    get_filename_component(name ${page} NAME_WLE)
    file(MAKE_DIRECTORY ${folder})
    add_custom_command(OUTPUT ${page}
        COMMAND ${TORVIK_GZIP} -9nc ${PROJECT_BINARY_DIR}/man/${name} > ${page}
        DEPENDS ${PROJECT_BINARY_DIR}/man/${name}
        VERBATIM)
endforeach()
install(FILES ${debian_dir}/man1/torvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT tool_manual EXCLUDE_FROM_ALL)
set(c_manual_links "")
foreach(call IN LISTS TORVIK_C_CALLS)
    file(CREATE_LINK torvik.3.gz ${debian_dir}/man3/${call}.3.gz SYMBOLIC)
    list(APPEND c_manual_links ${debian_dir}/man3/${call}.3.gz)
endforeach()
install(FILES ${debian_dir}/man3/torvik.3.gz ${c_manual_links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
    COMPONENT c_manual EXCLUDE_FROM_ALL)
list(APPEND CPACK_COMPONENTS_ALL tool_manual c_manual)
set(CPACK_COMPONENT_TOOL_MANUAL_GROUP tool_package)
set(CPACK_COMPONENT_C_MANUAL_GROUP development_package)

# The changelog is made from NEWS, whose newest release is the project's
# version, so that no package says it is what it is not.
torvik_debian_changelog(${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_VERSION} "${TORVIK_PACKAGE_MAINTAINER}"
    ${debian_dir}/changelog)
add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${TORVIK_GZIP} -9nc ${debian_dir}/changelog > ${debian_dir}/changelog.gz
    DEPENDS ${debian_dir}/changelog
    VERBATIM)
add_custom_target(torvik_debian_files ALL DEPENDS ${debian_manuals} ${debian_dir}/changelog.gz)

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

# Debian's control fields, package by package. The dependencies are what
# dpkg-shlibdeps finds that the binaries need, beside the libraries' own
# package: the tool's shared libraries are found in the build tree, and
# their package is named here.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
foreach(library torvik_lzss torvik_nolt torvik_c)
    get_target_property(library_dir ${library} BINARY_DIR)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${library_dir})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Descriptions as Debian shows them, within 80 columns: the synopsis, then
# the long description, whose lines CPack indents by a space, with a full
# stop alone between paragraphs.
set(about_torvik
    "TORVIK compresses a data file of up to 64 KiB into a NOLT file, which NOLT"
    "programs on the WonderWitch handheld expand at run time, and expands NOLT"
    "files back. Its output is fixed byte for byte by its input."
    ".")

set(CPACK_DEBIAN_TOOL_PACKAGE_PACKAGE_NAME ${tool_package})
set(CPACK_DEBIAN_TOOL_PACKAGE_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOL_PACKAGE_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION})")
string(JOIN "\n" CPACK_DEBIAN_TOOL_PACKAGE_DESCRIPTION
    "compressor and expander for WonderWitch NOLT data files" ${about_torvik}
    "This package holds the command-line tool, its man page and its bash"
    "completion.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_PACKAGE_NAME ${library_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_PACKAGE_SECTION libs)
string(JOIN "\n" CPACK_DEBIAN_LIBRARY_PACKAGE_DESCRIPTION
    "libraries for WonderWitch NOLT data files" ${about_torvik}
    "This package holds the shared libraries: torvik_lzss, the LZSS codec,"
    "torvik_nolt, the NOLT containers over it, and torvik, their C interface."
    "The three share one soname version, the project's major version: a change"
    "that breaks the ABI of any of them raises it for all three, and this"
    "package's name with it.")
# The libraries' symbols file (debian/libtorvik.symbols.in), which
# dpkg-shlibdeps prefers to the shlibs file, checked against them when the
# packages are made; a shlibs file all the same, for tools that read no
# other; and dpkg's ldconfig trigger, which makes the calls of ldconfig
# that CPack writes into maintainer scripts needless.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Its comments stay behind: the file is dpkg's.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/libtorvik.symbols.in ${debian_dir}/symbols.in @ONLY)
file(STRINGS ${debian_dir}/symbols.in symbols REGEX "^[^#]")
list(JOIN symbols "\n" symbols)
file(WRITE ${debian_dir}/symbols "${symbols}\n")
file(WRITE ${debian_dir}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_PACKAGE_CONTROL_EXTRA ${debian_dir}/symbols ${debian_dir}/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_NAME ${development_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_DEPENDS "${library_package} (= ${PROJECT_VERSION})")
string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DESCRIPTION
    "development files for the WonderWitch NOLT libraries" ${about_torvik}
    "This package holds what building against the libraries needs: the C++20"
    "and C headers, the static libraries and the shared ones' links, a CMake"
    "package, a pkg-config file, and the C interface's man page, torvik(3).")

# Pure Python over the C library, which it loads as libtorvik.so.1: one
# package for every architecture that has libtorvik1.
set(CPACK_DEBIAN_PYTHON_PACKAGE_PACKAGE_NAME ${python_package})
set(CPACK_DEBIAN_PYTHON_PACKAGE_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION}), python3 (>= 3.8)")
string(JOIN "\n" CPACK_DEBIAN_PYTHON_PACKAGE_DESCRIPTION
    "Python package for WonderWitch NOLT data files" ${about_torvik}
    "This package holds the Python 3 package torvik: pack, unpack and"
    "read_header over any buffer, as Python's zlib module reads, on the C"
    "interface of libtorvik1.")
# Its bytecode is compiled on installation and removed on removal, by the
# maintainer scripts that Debian's Python packages have (debian/
# python3-torvik.postinst.in and .prerm.in), which CPack takes from a
# folder of their own under their plain names.
if(IS_ABSOLUTE ${TORVIK_PYTHON_INSTALL_DIR})
    set(python_package_dir ${TORVIK_PYTHON_INSTALL_DIR}/torvik)
else()
    set(python_package_dir ${CMAKE_INSTALL_PREFIX}/${TORVIK_PYTHON_INSTALL_DIR}/torvik)
endif()
foreach(script postinst prerm)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/${python_package}.${script}.in
        ${debian_dir}/${python_package}/${script} @ONLY)
    list(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_PACKAGE_CONTROL_EXTRA ${debian_dir}/${python_package}/${script})
    list(APPEND CPACK_TORVIK_MAINTAINER_SCRIPTS ${python_package}=${script})
endforeach()

# What CPack cannot write itself (debian/finish_debs.cmake, run once the
# packages are made): each library package may be installed for several
# architectures at once, and the tool serves any architecture's builds.
set(CPACK_TORVIK_MULTI_ARCH "${library_package}=same" "${development_package}=same" "${tool_package}=foreign")
set(CPACK_TORVIK_SYMBOLS_PACKAGE ${library_package})
set(CPACK_TORVIK_CHECK_SYMBOLS ${PROJECT_SOURCE_DIR}/cmake/debian/check_symbols.cmake)
set(CPACK_TORVIK_PACKAGE_MODES ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/finish_debs.cmake)

include(CPack)
