# Installs the build into a fresh prefix, checks what landed there, and
# builds and runs a consumer against the installed CMake package.
# Called by ctest with -DBUILD_DIR= -DWORK_DIR= -DCONSUMER_DIR= -DCXX=
# -DCXX_FLAGS= -DCONFIG=.
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}")
    endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

foreach(expected
        bin/torvik${CMAKE_EXECUTABLE_SUFFIX}
        share/man/man1/torvik.1)
    if(NOT EXISTS ${prefix}/${expected})
        message(FATAL_ERROR "not installed: ${expected}")
    endif()
endforeach()

# The public headers and nothing else: whatever is installed becomes API.
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include ${prefix}/include/*)
list(SORT installed_headers)
set(public_headers
    torvik/export.hpp
    torvik/lzss/byte_stream.hpp
    torvik/lzss/decoder.hpp
    torvik/lzss/encoder.hpp
    torvik/lzss/format.hpp
    torvik/nolt/container.hpp
    torvik/version.hpp)
if(NOT installed_headers STREQUAL public_headers)
    message(FATAL_ERROR "installed headers: ${installed_headers}\nexpected: ${public_headers}")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=${CONFIG})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer --config ${CONFIG})
find_program(consumer NAMES consumer PATHS ${WORK_DIR}/consumer ${WORK_DIR}/consumer/${CONFIG} NO_DEFAULT_PATH)
run(${consumer})
