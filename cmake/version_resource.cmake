# On Windows the tool carries a version resource (torvik.rc.in): its file
# and product version, description and copyright, as Explorer shows them in
# the file's properties and as installers compare them.
include(${PROJECT_SOURCE_DIR}/cmake/licence.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/torvik.rc.in ${PROJECT_BINARY_DIR}/torvik.rc @ONLY)
target_sources(torvik PRIVATE ${PROJECT_BINARY_DIR}/torvik.rc)
