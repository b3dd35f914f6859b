# 32-bit Arm with hardware floating point (Debian's armhf), run under
# qemu-arm (debian.cmake).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TORVIK_CROSS_TRIPLET arm-linux-gnueabihf)
set(TORVIK_CROSS_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
