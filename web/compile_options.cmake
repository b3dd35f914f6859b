# How the libraries and the page are compiled by emscripten, for every
# object of that build alike.
#
# The containers refuse an input by throwing, and the C interface turns what
# it catches into a status. Without exceptions a throw aborts the whole
# module instead, and the page could tell no refusal from a crash: they are
# on when compiling and when linking.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The page is fetched and held whole, so it is built for size, and
# optimised across the libraries at link time, which leaves out what the
# page never calls; a Debug build keeps what a debugger wants.
set(web_size_options $<$<NOT:$<CONFIG:Debug>>:-Oz> $<$<NOT:$<CONFIG:Debug>>:-flto>)
add_compile_options(${web_size_options})
add_link_options(${web_size_options})

# emcc runs JavaScript tools of its own on node while it links, and Debian's
# emscripten finds their packages (acorn) only where Debian's own node looks
# for them. Another node on the PATH, such as NodeSource's, is told the place.
if(EXISTS /usr/share/nodejs/acorn)
    set(web_node_path /usr/share/nodejs)
    if(DEFINED ENV{NODE_PATH})
        string(PREPEND web_node_path "$ENV{NODE_PATH}:")
    endif()
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${web_node_path})
endif()
