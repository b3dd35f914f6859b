# 64-bit IBM Z, big-endian, run under qemu-s390x (debian.cmake).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TORVIK_CROSS_TRIPLET s390x-linux-gnu)
set(TORVIK_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
