# Run by cpack after it has made the Debian packages
# (CPACK_POST_BUILD_SCRIPTS), for what CPack cannot do itself. Each .deb is
# unpacked, finished, and made again by dpkg-deb, with every other byte of
# its contents as it was:
#   - CPack writes a postinst and a postrm that call ldconfig for a package
#     with shared libraries in /usr/lib, and offers no way to leave them
#     out. The library package activates dpkg's ldconfig trigger instead,
#     as Debian's policy asks, which makes both needless; lintian reports
#     the calls. They are dropped if they are CPack's and nothing else.
#     The scripts of CPACK_TORVIK_MAINTAINER_SCRIPTS (PACKAGE=SCRIPT) are
#     the project's own, and stay.
#   - CPack has no Multi-Arch field: each package named in
#     CPACK_TORVIK_MULTI_ARCH (PACKAGE=VALUE) gets one.
#   - The library package's symbols file is checked against the library
#     that it packs (check_symbols.cmake): a symbol new or lost fails cpack.
#   - CPack gives the members of the .deb itself (debian-binary and the
#     two tar files) the modes that the umask left them on disk; dpkg-deb
#     gives them fixed ones, so every package is made again, changed or
#     not.
# dpkg-deb takes the modes of the files from the unpacked tree, where
# unpacking may have left the umask's mark: they are set again as the
# staged tree's were (package_modes.cmake).
# dpkg-deb dates what it writes by SOURCE_DATE_EPOCH, which
# CPackProjectConfig.cmake has set, so the result is the same whenever and
# wherever it is made.
find_program(dpkg_deb dpkg-deb REQUIRED)
include(${CPACK_TORVIK_CHECK_SYMBOLS})
include(${CPACK_TORVIK_PACKAGE_MODES})
set(ldconfig_only "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"configure\" ]; then\n\tldconfig\nfi\n")
string(REPLACE "\"configure\"" "\"remove\"" ldconfig_only_on_remove "${ldconfig_only}")
foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package_file MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/finish_debs)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND ${dpkg_deb} --raw-extract ${package_file} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    # CPack writes the fields in the order of their names; each is matched
    # at the start of a line.
    file(READ ${tree}/DEBIAN/control control)
    set(control "\n${control}")
    if(NOT control MATCHES "\nPackage: ([^\n]+)\n")
        message(FATAL_ERROR "${package_file} names no package")
    endif()
    set(package ${CMAKE_MATCH_1})

    foreach(script postinst postrm)
        list(FIND CPACK_TORVIK_MAINTAINER_SCRIPTS "${package}=${script}" own)
        if(NOT own EQUAL -1)
            continue()
        endif()
        if(EXISTS ${tree}/DEBIAN/${script})
            file(READ ${tree}/DEBIAN/${script} content)
            if(NOT content STREQUAL ldconfig_only AND NOT content STREQUAL ldconfig_only_on_remove)
                message(FATAL_ERROR "${package_file}: DEBIAN/${script} does more than call ldconfig:\n${content}")
            endif()
            file(REMOVE ${tree}/DEBIAN/${script})
        endif()
    endforeach()

    foreach(setting IN LISTS CPACK_TORVIK_MULTI_ARCH)
        if(setting MATCHES "^${package}=(.+)$")
            set(multi_arch ${CMAKE_MATCH_1})
            if(control MATCHES "\nMulti-Arch:")
                message(FATAL_ERROR "${package_file} has a Multi-Arch field already")
            endif()
            string(REPLACE "\nPackage: " "\nMulti-Arch: ${multi_arch}\nPackage: " control "${control}")
            string(SUBSTRING "${control}" 1 -1 fields)
            file(WRITE ${tree}/DEBIAN/control "${fields}")
        endif()
    endforeach()

    if(package STREQUAL CPACK_TORVIK_SYMBOLS_PACKAGE)
        # Each library that the file names, by a line of its own that
        # starts with the soname.
        file(STRINGS ${tree}/DEBIAN/symbols sonames REGEX "^[^ *#]")
        set(libraries "")
        foreach(line IN LISTS sonames)
            string(REGEX MATCH "^[^ ]+" soname "${line}")
            file(GLOB library ${tree}/usr/lib/*/${soname} ${tree}/usr/lib/${soname})
            if(NOT library)
                message(FATAL_ERROR "${package_file} lacks ${soname}, which its symbols file names")
            endif()
            list(APPEND libraries ${library})
        endforeach()
        if(NOT control MATCHES "\nVersion: ([^\n]+)\n")
            message(FATAL_ERROR "${package_file} has no version")
        endif()
        torvik_check_symbols("${libraries}" ${tree}/DEBIAN/symbols ${package} ${CMAKE_MATCH_1}
            ${CPACK_TOPLEVEL_DIRECTORY}/check_symbols)
    endif()

    torvik_set_package_modes(${tree})
    execute_process(COMMAND ${dpkg_deb} --root-owner-group -Zgzip --build ${tree} ${package_file}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${package_file}: finished")
    file(REMOVE_RECURSE ${tree})
endforeach()
