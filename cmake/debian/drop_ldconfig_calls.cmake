# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS).
#
# For a package with shared libraries in /usr/lib, CPack writes a postinst
# and a postrm that call ldconfig, and offers no way to leave them out. The
# library package activates dpkg's ldconfig trigger instead, as Debian's
# policy asks, which makes both needless; lintian reports the calls. Each
# such .deb is made again without them, if they are CPack's and nothing
# else, with every other byte of its contents as it was.
find_program(dpkg_deb dpkg-deb REQUIRED)
set(ldconfig_only "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"configure\" ]; then\n\tldconfig\nfi\n")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/drop_ldconfig_calls)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND ${dpkg_deb} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    set(dropped FALSE)
    foreach(script postinst postrm)
        if(EXISTS ${tree}/DEBIAN/${script})
            file(READ ${tree}/DEBIAN/${script} content)
            string(REPLACE "\"configure\"" "\"remove\"" ldconfig_only_on_remove "${ldconfig_only}")
            if(NOT content STREQUAL ldconfig_only AND NOT content STREQUAL ldconfig_only_on_remove)
                message(FATAL_ERROR "${package}: DEBIAN/${script} does more than call ldconfig:\n${content}")
            endif()
            file(REMOVE ${tree}/DEBIAN/${script})
            set(dropped TRUE)
        endif()
    endforeach()
    if(dropped)
        execute_process(COMMAND ${dpkg_deb} --root-owner-group -Zgzip --build ${tree} ${package}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
        message(STATUS "${package}: made again without CPack's calls of ldconfig")
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
