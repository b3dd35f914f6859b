# Fails unless the shared C library exports exactly the calls that
# <torvik/torvik.h> declares: none missing, and nothing else, no C++
# typeinfo or template code of the libraries within, whose every change
# would otherwise change its ABI. On ELF systems each call must carry a
# symbol version of the library's own (capi/symbols.map).
# Called by ctest with -DLIBRARY= -DHEADER= -DFORMAT= (elf or pe) -DNM=
# -DOBJDUMP=.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/c_calls.cmake)
torvik_c_calls(${HEADER} declared)

set(exported "")
if(FORMAT STREQUAL "elf")
    # Defined dynamic symbols, as "ADDRESS TYPE NAME@@VERSION"; the version
    # nodes themselves are absolute symbols of their own.
    execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[0-9a-f]+ A (TORVIK_[0-9.]+)$")
            continue()
        elseif(line MATCHES "^[0-9a-f]+ [A-Za-z] ([^@ ]+)@@(TORVIK_[0-9]+\\.[0-9]+)$")
            list(APPEND exported ${CMAKE_MATCH_1})
        elseif(line MATCHES "^[0-9a-f]* *[A-Za-z] (.+)$")
            message(FATAL_ERROR "${LIBRARY} exports ${CMAKE_MATCH_1}, which is no versioned call of torvik.h")
        endif()
    endforeach()
elseif(FORMAT STREQUAL "pe")
    # The DLL's export table: its name pointer table, one "[ N] NAME" a line.
    execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" table "${listing}")
    string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
            list(APPEND exported ${CMAKE_MATCH_1})
        elseif(NOT line MATCHES "^[ \t]*$")
            break()
        endif()
    endforeach()
else()
    message(FATAL_ERROR "FORMAT is elf or pe, not ${FORMAT}")
endif()
list(SORT exported)
message(STATUS "${LIBRARY} exports: ${exported}")
if(NOT exported STREQUAL declared)
    message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nbut torvik.h declares\n  ${declared}")
endif()
