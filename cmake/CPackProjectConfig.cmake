# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): what differs
# between them, and which build may make which package (packaging.cmake).

# Every time stamp in a package is the release's, unless the caller names
# another, as reproducible builds do; CPack's archives and dpkg-deb both
# take it from here.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TORVIK_RELEASE_EPOCH})
endif()

# Every package's modes are its own, whatever the umask of the build
# (package_modes.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged_package_modes.cmake)

if(CPACK_GENERATOR STREQUAL "DEB")
    if(NOT CPACK_TORVIK_SHARED_LIBRARIES)
        message(FATAL_ERROR "The Debian packages are made from a build with shared libraries, which holds the "
                            "static ones too: configure with -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX=/usr")
    endif()
    if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
        message(FATAL_ERROR "The Debian packages install under /usr, and this build under "
                            "${CPACK_PACKAGING_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=/usr")
    endif()
    # One package for each group of components (packaging.cmake).
    set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
    # Each package's description begins with a synopsis of its own. CPack
    # puts the project's summary in front of it unless that summary is
    # CPack's own default, which it then leaves out.
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
else()
    # The tarball is the self-contained tool's and the static libraries';
    # the zip of a shared Windows build has a name of its own.
    if(CPACK_TORVIK_SHARED_LIBRARIES AND NOT CPACK_SYSTEM_NAME MATCHES "^win")
        message(FATAL_ERROR "The ${CPACK_GENERATOR} archive is made from a build with static libraries; a build "
                            "with shared ones makes the Debian packages (cpack -G DEB)")
    endif()
    # An archive holds every component, in one folder named as the archive
    # itself, so that unpacking it makes that one folder and never scatters
    # files into the folder it is unpacked in. The tree in it is the
    # install's, directly under that folder, wherever the build would
    # install; its torvik.pc finds the tree where it is unpacked
    # (relocatable_pc.cmake).
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX "")
    list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/relocatable_pc.cmake)
endif()
