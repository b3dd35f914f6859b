cmake_minimum_required(VERSION 3.21)
# Puts the page together as one file: page.html with its style, its script
# and the worker's script (the compiled module and worker.js) written into
# it, and the project's version in its text.
#
#   cmake -DPAGE_TEMPLATE=page.html -DPAGE_STYLE=page.css -DPAGE_SCRIPT=page.js
#         -DWORKER_SCRIPT=torvik_web_module.js -DVERSION=X.Y.Z -DOUTPUT=out.html
#         -P assemble.cmake
#
# The worker's script stands in a script element of a type that the browser
# does not run; the page makes the worker from its text. A script element
# ends at the first "</script" in it, and "<!--" in it changes how the rest
# is read, so neither may appear in what is inlined.
foreach(name PAGE_TEMPLATE PAGE_STYLE PAGE_SCRIPT WORKER_SCRIPT VERSION OUTPUT)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "assemble.cmake needs -D${name}=...")
    endif()
endforeach()

file(READ ${PAGE_TEMPLATE} page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
foreach(part STYLE SCRIPT WORKER)
    if(part STREQUAL "WORKER")
        set(file ${WORKER_SCRIPT})
    else()
        set(file ${PAGE_${part}})
    endif()
    file(READ ${file} content)
    # The page's own style and script lose their comment lines and their
    # indentation: they are read by the browser, and the sources stay as
    # they are. (The module's script is minified by emcc already.)
    if(NOT part STREQUAL "WORKER")
        string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" content "${content}")
        string(REGEX REPLACE "\n[ \t]+" "\n" content "${content}")
    endif()
    string(TOLOWER "${content}" lower)
    foreach(marker "</script" "<!--" "</style")
        string(FIND "${lower}" "${marker}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${file} holds \"${marker}\", which would end or change its element in the page")
        endif()
    endforeach()
    string(FIND "${page}" "@${part}@" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PAGE_TEMPLATE} has no @${part}@")
    endif()
    # Replaced piece by piece: content holding "@...@" or a backslash stays
    # as it is, as configure_file would not leave it.
    string(SUBSTRING "${page}" 0 ${at} before)
    string(LENGTH "@${part}@" marker_length)
    math(EXPR after_start "${at} + ${marker_length}")
    string(SUBSTRING "${page}" ${after_start} -1 after)
    set(page "${before}${content}${after}")
endforeach()
file(WRITE ${OUTPUT} "${page}")
