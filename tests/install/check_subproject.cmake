# Builds a parent project that takes the source tree in as a subproject and
# runs its consumer. Called by ctest with -DSOURCE_DIR= -DWORK_DIR=
# -DPARENT_DIR= -DCXX= -DCXX_FLAGS=.
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

# No build type: the parent leaves it unset, and so must TORVIK.
run(${CMAKE_COMMAND} -S ${PARENT_DIR} -B ${WORK_DIR} -DTORVIK_SOURCE_DIR=${SOURCE_DIR}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target consumer)
find_program(consumer NAMES consumer PATHS ${WORK_DIR} ${WORK_DIR}/Debug NO_DEFAULT_PATH)
run(${consumer})
