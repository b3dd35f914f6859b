# Checks built libraries against their symbols file, as Debian's own tools
# do when they make a library's package: a symbol that a library exports
# and the file lacks, or one that the file names and the library no longer
# has, is a fatal error; so is a library that the file names and that is
# not given. dpkg-gensymbols, of dpkg-dev, compares them; -c4 fails on any
# difference.
#
# Included, it offers the function; the package check runs it on the
# packaged library (finish_debs.cmake), the tests on the built one:
#   torvik_check_symbols("LIBRARY;..." SYMBOLS PACKAGE VERSION WORK_DIR)
#   cmake -DLIBRARIES="LIBRARY;..." -DSYMBOLS= -DPACKAGE= -DVERSION= -DWORK_DIR= -P check_symbols.cmake
function(torvik_check_symbols libraries symbols package version work_dir)
    find_program(TORVIK_DPKG_GENSYMBOLS dpkg-gensymbols)
    if(NOT TORVIK_DPKG_GENSYMBOLS)
        message(FATAL_ERROR "dpkg-gensymbols (package dpkg-dev) is needed to check the libraries' symbols")
    endif()
    # It reads the libraries from a package's tree, which needs be no more
    # than an empty folder when they are named. It takes a symbol that
    # the file dates to the package's own version, and that the libraries
    # lack, for one added and dropped again before the release, and lets
    # it pass: the check asks as a later version would, for which every
    # symbol of the file has been released.
    file(REMOVE_RECURSE ${work_dir})
    file(MAKE_DIRECTORY ${work_dir}/tree)
    list(TRANSFORM libraries PREPEND -e OUTPUT_VARIABLE library_options)
    execute_process(COMMAND ${TORVIK_DPKG_GENSYMBOLS} -c4 -p${package} -v${version}+later -P${work_dir}/tree
            ${library_options} -I${symbols} -O${work_dir}/found
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${libraries} do not export what ${symbols} says:\n${output}")
    endif()
    file(REMOVE_RECURSE ${work_dir})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(setting LIBRARIES SYMBOLS PACKAGE VERSION WORK_DIR)
        if(NOT DEFINED ${setting})
            message(FATAL_ERROR "usage: cmake -DLIBRARIES=\"LIBRARY;...\" -DSYMBOLS= -DPACKAGE= -DVERSION= "
                                "-DWORK_DIR= -P check_symbols.cmake")
        endif()
    endforeach()
    torvik_check_symbols("${LIBRARIES}" ${SYMBOLS} ${PACKAGE} ${VERSION} ${WORK_DIR})
endif()
