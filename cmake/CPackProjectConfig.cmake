# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): what differs
# between them.
if(CPACK_GENERATOR STREQUAL "DEB")
    # One package for each group of components (packaging.cmake).
    set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
    # Each package's description begins with a synopsis of its own. CPack
    # puts the project's summary in front of it unless that summary is
    # CPack's own default, which it then leaves out.
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
else()
    # An archive holds every component, in one folder named as the archive
    # itself, so that unpacking it makes that one folder and never scatters
    # files into the folder it is unpacked in.
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # A tree under a prefix, the tarball's, is staged through DESTDIR as
    # the .debs' is, so that the prefix that the install itself sees, and
    # torvik.pc names, is the one the tree belongs under, not the folder
    # where cpack puts the archive together.
    if(CPACK_PACKAGING_INSTALL_PREFIX)
        set(CPACK_SET_DESTDIR ON)
        set(CPACK_INSTALL_PREFIX "${CPACK_PACKAGING_INSTALL_PREFIX}")
        set(CPACK_PACKAGING_INSTALL_PREFIX "")
    endif()
endif()
