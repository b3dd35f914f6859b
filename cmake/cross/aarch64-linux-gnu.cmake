# 64-bit Arm, run under qemu-aarch64 (debian.cmake).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TORVIK_CROSS_TRIPLET aarch64-linux-gnu)
set(TORVIK_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
