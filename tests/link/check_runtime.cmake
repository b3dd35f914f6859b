# Fails if the tool needs a shared C++ or compiler runtime library.
# Called by ctest with -DTOOL= -DPLATFORM= (linux+elf or windows+pe) -DOBJDUMP=.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM ${PLATFORM})
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
# Only the names count. A cross build's libraries may be found both where
# its binaries name them and in the build machine's folders for that kind
# of system (/lib32 for i686): either will do.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${TOOL}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    CONFLICTING_DEPENDENCIES_PREFIX conflicting)
set(needed ${resolved} ${unresolved} ${conflicting_FILENAMES})
message(STATUS "${TOOL} needs: ${needed}")
foreach(library IN LISTS needed)
    get_filename_component(name ${library} NAME)
    if(name MATCHES "^lib(stdc\\+\\+|c\\+\\+|c\\+\\+abi|gcc_s|winpthread)[-.]")
        message(FATAL_ERROR "the tool needs ${name} at run time")
    endif()
endforeach()
