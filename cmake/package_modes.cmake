# The modes of everything a package holds, set from what each thing is and
# never from the umask of whoever made the package: a folder is 0755, a
# program (a file that its owner may run) 0755, every other file 0644. A
# symbolic link keeps its own; the system gives it none to set.
#
# A builder whose umask is 077, as some are, would otherwise make every
# folder that the install creates 0700: unpacked into /usr/local, such a
# tree locks every other user out of /usr/local/bin, and its packages
# differ from everybody else's. CMake's install sets the modes of the files
# it copies, but the folders that it creates on the way follow the umask,
# whatever CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS says; so every
# package's tree passes through here before it is packed.
#
#   torvik_set_package_modes(TREE)
function(torvik_set_package_modes tree)
    # A tree packed on Windows has no such modes to set.
    if(NOT CMAKE_HOST_UNIX)
        return()
    endif()
    set(folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(program_mode ${folder_mode})
    set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # The owner's execute bit, which no umask takes away, tells a program
    # from the other files.
    execute_process(COMMAND find ${tree} -type f -perm -u+x OUTPUT_VARIABLE programs OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" programs "${programs}")
    file(CHMOD ${tree} PERMISSIONS ${folder_mode})
    file(GLOB_RECURSE entries LIST_DIRECTORIES TRUE ${tree}/*)
    foreach(entry IN LISTS entries)
        if(IS_SYMLINK ${entry})
            continue()
        elseif(IS_DIRECTORY ${entry})
            file(CHMOD ${entry} PERMISSIONS ${folder_mode})
            continue()
        endif()
        # cpack reads its scripts under CMake's old policies, without
        # if(IN_LIST).
        list(FIND programs ${entry} program)
        if(program EQUAL -1)
            file(CHMOD ${entry} PERMISSIONS ${file_mode})
        else()
            file(CHMOD ${entry} PERMISSIONS ${program_mode})
        endif()
    endforeach()
endfunction()
