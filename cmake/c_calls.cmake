# The calls that <torvik/torvik.h> declares, by name, sorted: each
# declaration is a line of its own that begins with TORVIK_C_API. The
# export check and the C interface's man page take their list from here.
#   torvik_c_calls(HEADER OUT_VARIABLE)
function(torvik_c_calls header out)
    file(READ ${header} text)
    string(REGEX MATCHALL "\nTORVIK_C_API [^;(]*[ *]torvik_[a-z0-9_]+\\(" declarations "${text}")
    set(calls "")
    foreach(declaration IN LISTS declarations)
        string(REGEX MATCH "torvik_[a-z0-9_]+\\($" name "${declaration}")
        string(REGEX REPLACE "\\($" "" name "${name}")
        list(APPEND calls ${name})
    endforeach()
    list(SORT calls)
    if(NOT calls)
        message(FATAL_ERROR "no calls found declared in ${header}")
    endif()
    set(${out} ${calls} PARENT_SCOPE)
endfunction()
