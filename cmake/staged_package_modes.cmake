# Run by cpack once the install is staged and before a package is made of
# it (CPACK_PRE_BUILD_SCRIPTS): the modes of the staged tree, which every
# generator packs as it finds it (package_modes.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)
torvik_set_package_modes(${CPACK_TEMPORARY_DIRECTORY})
