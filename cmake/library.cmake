# What the libraries, torvik::lzss, torvik::nolt and torvik::c, have in
# common.
#
# Each is built from an object library, compiled once, that makes the
# library users link (static or shared, as BUILD_SHARED_LIBS says) and, if
# asked, a static twin with the internal headers on its include path, for
# the test programs that examine the insides. The shared library exports
# only what the public headers mark; a static one is position-independent,
# so that it links into a plug-in or another shared library.
#
#   torvik_add_library(NAME lzss SOURCES src/a.cpp ... [LINK torvik_x] [WITH_INTERNALS]
#                      [OUTPUT_NAME name] [C_HEADERS])
#
# makes torvik_NAME (alias torvik::NAME), and torvik_NAME_internals with
# WITH_INTERNALS, from the current directory's include/ (public) and src/
# (internal). A shared build makes torvik_NAME_static too (see
# TORVIK_STATIC_TWINS below), or on Windows torvik_NAME_embedded (see
# TORVIK_EMBEDDED_COPIES). The file is named OUTPUT_NAME, torvik_NAME by
# default. A library whose public headers are C (C_HEADERS) keeps the libraries it
# builds on, and C++20, to itself: its users need neither to compile.
# The C++ runtime that C++ code needs and that the C compiler leaves out
# when it links a program: the libraries that the C++ compiler links and
# the C compiler does not (libstdc++ and libm with GCC, nothing with MSVC).
# A C program that links the static libraries needs them named.
set(TORVIK_CXX_RUNTIME_LIBRARIES "")
foreach(library IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
    if(NOT library IN_LIST CMAKE_C_IMPLICIT_LINK_LIBRARIES AND NOT library IN_LIST TORVIK_CXX_RUNTIME_LIBRARIES)
        list(APPEND TORVIK_CXX_RUNTIME_LIBRARIES ${library})
    endif()
endforeach()

# A shared build on ELF and Mach-O systems makes each library static as
# well, from the same objects, under the same name (libtorvik.a beside
# libtorvik.so): distributions ship both in one build, the static ones for
# the programs that link everything in. Not on Windows, where the objects
# are compiled to export from a DLL, and where MSVC would give the import
# library and the static one the same file name. Only a build that installs
# them needs them.
if(BUILD_SHARED_LIBS AND NOT WIN32 AND TORVIK_INSTALL)
    set(TORVIK_STATIC_TWINS ON)
else()
    set(TORVIK_STATIC_TWINS OFF)
endif()

# On Windows the C interface's DLL, torvik.dll, is what programs in other
# languages load, and it is the one DLL that they need beside them: it holds
# the code of the libraries that it calls, and exports none of it. A DLL
# exports whatever its objects mark for export, so in a shared Windows build
# each C++ library's sources are compiled once more, with their export marks
# empty (export.hpp), into a static library for torvik.dll alone:
# torvik_NAME_embedded. The C++ libraries' own DLLs stay as they are, for
# the tool and for C++ programs.
if(WIN32 AND BUILD_SHARED_LIBS)
    set(TORVIK_EMBEDDED_COPIES ON)
else()
    set(TORVIK_EMBEDDED_COPIES OFF)
endif()

function(torvik_add_library)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "WITH_INTERNALS;C_HEADERS" "NAME;OUTPUT_NAME" "SOURCES;LINK")
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME torvik_${ARG_NAME})
    endif()
    set(objects torvik_${ARG_NAME}_objects)
    set(library torvik_${ARG_NAME})
    set(internals torvik_${ARG_NAME}_internals)
    string(TOUPPER ${ARG_NAME} upper_name)

    # The C interface's DLL links the embedded copies of the libraries it
    # calls, whose headers it then reads without their export marks.
    if(ARG_C_HEADERS AND TORVIK_EMBEDDED_COPIES)
        list(TRANSFORM ARG_LINK APPEND _embedded)
    endif()

    add_library(${objects} OBJECT ${ARG_SOURCES})
    set_target_properties(${objects} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_features(${objects} PUBLIC cxx_std_20)
    target_compile_definitions(${objects} PRIVATE TORVIK_BUILDING_${upper_name})
    target_include_directories(${objects}
        PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${TORVIK_GENERATED_INCLUDE_DIR}
        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    # The libraries it builds on give the objects their headers; the objects
    # themselves link nothing.
    target_link_libraries(${objects} PRIVATE ${ARG_LINK} torvik_warnings)

    add_library(${library} $<TARGET_OBJECTS:${objects}>)
    add_library(torvik::${ARG_NAME} ALIAS ${library})
    target_include_directories(${library} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<BUILD_INTERFACE:${TORVIK_GENERATED_INCLUDE_DIR}>
        $<INSTALL_INTERFACE:include>)
    if(ARG_C_HEADERS)
        target_link_libraries(${library} PRIVATE ${ARG_LINK})
        # A shared library brings its runtime along; a static one leaves it
        # to the program, which a C compiler links without it.
        if(NOT BUILD_SHARED_LIBS)
            target_link_libraries(${library} INTERFACE "$<$<LINK_LANGUAGE:C>:${TORVIK_CXX_RUNTIME_LIBRARIES}>")
        endif()
    else()
        target_compile_features(${library} PUBLIC cxx_std_20)
        target_link_libraries(${library} PUBLIC ${ARG_LINK})
    endif()
    # The soname carries the major version: a change that breaks the ABI
    # raises it, and the CMake package promises the same (install.cmake).
    set_target_properties(${library} PROPERTIES
        EXPORT_NAME ${ARG_NAME}
        OUTPUT_NAME ${ARG_OUTPUT_NAME}
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})

    if(TORVIK_STATIC_TWINS)
        add_library(${library}_static STATIC $<TARGET_OBJECTS:${objects}>)
        set_target_properties(${library}_static PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()

    if(TORVIK_EMBEDDED_COPIES AND NOT ARG_C_HEADERS)
        set(embedded ${library}_embedded)
        add_library(${embedded} STATIC ${ARG_SOURCES})
        target_compile_features(${embedded} PUBLIC cxx_std_20)
        # Empty for this library and, through the link, for every one that
        # builds on it and for the C interface's own sources.
        target_compile_definitions(${embedded} PUBLIC TORVIK_${upper_name}_API=)
        target_include_directories(${embedded}
            PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${TORVIK_GENERATED_INCLUDE_DIR}
            PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
        list(TRANSFORM ARG_LINK APPEND _embedded OUTPUT_VARIABLE embedded_links)
        target_link_libraries(${embedded} PUBLIC ${embedded_links} PRIVATE torvik_warnings)
    endif()

    if(NOT ARG_WITH_INTERNALS)
        return()
    endif()
    add_library(${internals} STATIC $<TARGET_OBJECTS:${objects}>)
    target_include_directories(${internals} PUBLIC
        ${CMAKE_CURRENT_SOURCE_DIR}/include ${TORVIK_GENERATED_INCLUDE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_features(${internals} PUBLIC cxx_std_20)
    # Linked statically, so its users stand where the library's own sources
    # do: on Windows they must not look for its symbols in a DLL.
    target_compile_definitions(${internals} PUBLIC TORVIK_BUILDING_${upper_name})
endfunction()
