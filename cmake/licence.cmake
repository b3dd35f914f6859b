# What the licence says, for the files that must repeat it in a form of
# their own (the Debian copyright file, the version resource of the Windows
# executable), read from LICENSE so that it stays written once:
#   TORVIK_COPYRIGHT      the years and holders, "2026 The TORVIK developers"
#   TORVIK_LICENCE_TEXT   the licence's terms, from "Permission is hereby
#                         granted" to the end
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEARS HOLDERS\"")
endif()
set(TORVIK_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${licence}" "Permission is hereby granted" terms_start)
if(terms_start LESS 0)
    message(FATAL_ERROR "LICENSE does not hold the terms of the MIT licence")
endif()
string(SUBSTRING "${licence}" ${terms_start} -1 TORVIK_LICENCE_TEXT)
string(STRIP "${TORVIK_LICENCE_TEXT}" TORVIK_LICENCE_TEXT)
