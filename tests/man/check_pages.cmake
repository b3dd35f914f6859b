# Fails unless torvik(3) documents each call that torvik.h declares: its
# declaration in SYNOPSIS, its name in NAME (whatis and the page's links
# take their names from there) and a paragraph of DESCRIPTION that names
# it; and unless `man` reads every page without a warning, as lintian does
# (its groff-message tag). Without man, only the first is checked. Called
# by ctest with -DHEADER= -DC_CALLS_SCRIPT= -DPAGES= -DC_PAGE= -DMAN=.
include(${C_CALLS_SCRIPT})
torvik_c_calls(${HEADER} calls)

# The sections of the C page, each from its .SH line to the next.
file(READ ${C_PAGE} page)
foreach(section NAME SYNOPSIS DESCRIPTION)
    if(NOT page MATCHES "\n\\.SH ${section}\n(.*)")
        message(FATAL_ERROR "${C_PAGE} has no section ${section}")
    endif()
    string(REGEX REPLACE "\n\\.SH .*" "" text "${CMAKE_MATCH_1}")
    set(section_${section} "\n${text}")
endforeach()
foreach(call IN LISTS calls)
    if(NOT section_NAME MATCHES "[ \n]${call}(,|[ \n]\\\\-)")
        message(SEND_ERROR "${C_PAGE}: ${call} is not named in NAME")
    endif()
    if(NOT section_SYNOPSIS MATCHES "[ *]${call}\\(")
        message(SEND_ERROR "${C_PAGE}: ${call} is not declared in SYNOPSIS")
    endif()
    if(NOT section_DESCRIPTION MATCHES "\n\\.BR ${call} \\(\\)")
        message(SEND_ERROR "${C_PAGE}: ${call} is not described in DESCRIPTION")
    endif()
endforeach()

if(NOT MAN)
    message(STATUS "man not found: the pages are not read for warnings")
    return()
endif()
foreach(manual IN LISTS PAGES)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
            ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${manual}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        message(SEND_ERROR "${manual}: man reads it with status ${status}:\n${warnings}")
    endif()
endforeach()
