# 32-bit x86 (Debian's i386). An x86-64 kernel with 32-bit support runs its
# programs itself, without qemu: each is linked to name the loader and the
# libraries of the cross compiler's C library (libc6-i386-cross), which a
# 64-bit system has in no place of its own.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TORVIK_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/i686-linux-gnu/lib/ld-linux.so.2 -Wl,-rpath,/usr/i686-linux-gnu/lib")
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
