# Run by cpack for an archive, once the install is staged and before it is
# packed (CPACK_PRE_BUILD_SCRIPTS). torvik.pc names the prefix that the
# install saw, which for an archive is the staging folder: in an archive it
# names its own folder instead, through pkg-config's ${pcfiledir}, so that
# the tree serves wherever it is unpacked. An archive without torvik.pc
# (the Windows tool's zip) is left as it is.
file(GLOB_RECURSE pc_files ${CPACK_TEMPORARY_DIRECTORY}/torvik.pc)
foreach(pc IN LISTS pc_files)
    if(NOT pc MATCHES "/${CPACK_TORVIK_PC_FILE}$")
        continue()
    endif()
    # ${pcfiledir} is the folder of torvik.pc; the prefix is as many
    # folders up as that folder lies below the prefix.
    get_filename_component(pc_dir ${CPACK_TORVIK_PC_FILE} DIRECTORY)
    file(RELATIVE_PATH up /prefix/${pc_dir} /prefix)
    string(REGEX REPLACE "/$" "" up "${up}")
    file(READ ${pc} text)
    string(REGEX REPLACE "\nprefix=[^\n]*\n" "\nprefix=\${pcfiledir}/${up}\n" relocatable "${text}")
    if(relocatable STREQUAL text)
        message(FATAL_ERROR "${pc} has no line prefix=")
    endif()
    file(WRITE ${pc} "${relocatable}")
endforeach()
