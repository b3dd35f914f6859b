# Cross-compiling for Linux on another processor with Debian's cross
# compilers (g++-TRIPLET), as cmake/cross/TRIPLET.cmake names them:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/cross/s390x-linux-gnu.cmake
# Where the build machine runs the target's programs under qemu-user, the
# test programs run there through CMAKE_CROSSCOMPILING_EMULATOR, and the
# programs that the tests start through a launcher of their own
# (torvik_started_program, tests/CMakeLists.txt). TORVIK_CROSS_RUNTIME is the folder that
# qemu takes the target's loader and libraries from, as if it were /: by
# default the cross compiler's own, which lacks the character converters
# and locales that libc6:ARCH and libc-bin:ARCH bring (.ci/run's cross step
# makes one that has them).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TORVIK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TORVIK_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TORVIK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(TORVIK_CROSS_QEMU)
    set(TORVIK_CROSS_RUNTIME /usr/${TORVIK_CROSS_TRIPLET} CACHE PATH
        "The target's root for qemu: its loader, C library, converters and locales")
    find_program(TORVIK_QEMU qemu-${TORVIK_CROSS_QEMU})
    if(TORVIK_QEMU)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVIK_QEMU} -L ${TORVIK_CROSS_RUNTIME})
    endif()
endif()
