# Installs the build into a fresh prefix, checks what landed there, runs the
# installed tool, and builds and runs a C++ consumer and a C consumer
# against the installed CMake package, and again with pkg-config's flags
# alone where pkg-config is found; the C consumer must make the installed
# tool's files. Called by ctest with -DBUILD_DIR= -DWORK_DIR=
# -DCONSUMER_DIR= -DC_CONSUMER_DIR= -DCXX= -DCXX_FLAGS= -DCC= -DC_FLAGS=
# -DC_LINK_FLAGS= -DSHARED= -DCONFIG= -DLIBDIR= -DVERSION= -DPKG_CONFIG=.
# The consumers are compiled and linked with the build's own flags, so that
# a sanitizer build links them with the sanitizers' runtimes.
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

foreach(expected
        bin/torvik${CMAKE_EXECUTABLE_SUFFIX}
        share/bash-completion/completions/torvik
        share/man/man1/torvik.1
        ${LIBDIR}/pkgconfig/torvik.pc)
    if(NOT EXISTS ${prefix}/${expected})
        message(FATAL_ERROR "not installed: ${expected}")
    endif()
endforeach()

# The public headers and nothing else: whatever is installed becomes API.
# The list, sorted, is the packages' too (check_packages.sh).
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include ${prefix}/include/*)
list(SORT installed_headers)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/public_headers.txt public_headers)
if(NOT installed_headers STREQUAL public_headers)
    message(FATAL_ERROR "installed headers: ${installed_headers}\nexpected: ${public_headers}")
endif()

# The installed tool, away from the build tree (linked to shared libraries,
# it must find the installed ones): a real file compressed and expanded back.
set(original ${CONSUMER_DIR}/main.cpp)
foreach(step "f;${original};${WORK_DIR}/main.nlt" "d;${WORK_DIR}/main.nlt;${WORK_DIR}/main.expanded")
    execute_process(COMMAND ${prefix}/bin/torvik ${step} RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the installed tool failed (${status}): torvik ${step}")
    endif()
endforeach()
run(${CMAKE_COMMAND} -E compare_files ${original} ${WORK_DIR}/main.expanded)

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=${CONFIG})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer --config ${CONFIG})
find_program(consumer NAMES consumer PATHS ${WORK_DIR}/consumer ${WORK_DIR}/consumer/${CONFIG} NO_DEFAULT_PATH)
run(${consumer})

# The C consumer, a project of C alone, writes its sample; the installed
# tool makes its files from it, which the consumer must make too.
run(${CMAKE_COMMAND} -S ${C_CONSUMER_DIR} -B ${WORK_DIR}/c_consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_LINK_FLAGS}" -DCMAKE_BUILD_TYPE=${CONFIG})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/c_consumer --config ${CONFIG})
find_program(c_consumer NAMES c_consumer PATHS ${WORK_DIR}/c_consumer ${WORK_DIR}/c_consumer/${CONFIG}
    NO_DEFAULT_PATH)
set(c_files ${WORK_DIR}/c_files)
file(MAKE_DIRECTORY ${c_files})
run(${c_consumer} write ${c_files})
foreach(switch c e f)
    foreach(step "${switch}5;sample.frb;sample.${switch}.nlt" "d5;sample.${switch}.nlt;sample.${switch}.out")
        execute_process(COMMAND ${prefix}/bin/torvik ${step} WORKING_DIRECTORY ${c_files}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endforeach()
run(${c_consumer} check ${c_files})

# The same consumer built by the compiler alone, as a Makefile would build
# it, with the flags that the installed torvik.pc gives and nothing else.
if(NOT PKG_CONFIG)
    message(STATUS "pkg-config not found: the consumer is not built with its flags")
    return()
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
execute_process(COMMAND ${PKG_CONFIG} --modversion torvik OUTPUT_VARIABLE pc_version
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "torvik.pc has version ${pc_version}, the project ${VERSION}")
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs torvik OUTPUT_VARIABLE pc_flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
# The run path finds the installed libraries of a shared build at run time,
# which pkg-config leaves to the user.
run(${CXX} ${cxx_flags} -std=c++20 -o ${WORK_DIR}/pkg_config_consumer ${CONSUMER_DIR}/main.cpp ${pc_flags}
    -Wl,-rpath,${prefix}/${LIBDIR})
run(${WORK_DIR}/pkg_config_consumer)

# The C consumer by the C compiler alone, as C11 this time: static libraries
# need the C++ runtime that `--static` adds, shared ones bring it along.
if(SHARED)
    set(static_option "")
else()
    set(static_option --static)
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${static_option} torvik OUTPUT_VARIABLE pc_c_flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "pkg-config --cflags --libs ${static_option} torvik: ${pc_c_flags}")
separate_arguments(pc_c_flags UNIX_COMMAND "${pc_c_flags}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS} ${C_LINK_FLAGS}")
run(${CC} ${c_flags} -std=c11 -pedantic-errors -Wall -Wextra -Werror
    -o ${WORK_DIR}/pkg_config_c_consumer ${C_CONSUMER_DIR}/main.c ${pc_c_flags} -Wl,-rpath,${prefix}/${LIBDIR})
run(${WORK_DIR}/pkg_config_c_consumer check ${c_files})
