# NEWS says what each version changed, newest first, and is the one place
# where that is written: the Debian packages' changelog is made from it, so
# the two cannot tell different stories. This file reads it.
#
# NEWS is a free preamble, then one entry per version:
#
#   Unreleased                       at the top only: what has landed since
#                                    the last release
#   torvik 1.1.0 (2026-12-24)        a release, its version and its date
#
# each heading followed by an empty line and its items, "  * " and the text,
# with further lines indented by four spaces, as a Debian changelog has
# them, and no line longer than 79 columns. Releases run down in version
# and date. The newest release must be the project's version, so that no
# build says that it is a version other than NEWS says: a release names its
# version and date in place of "Unreleased" and sets the same version in
# CMakeLists.txt.
#
# In the project (a configure fails on any fault in NEWS):
#   torvik_read_news(NEWS VERSION)    checks NEWS against the version
#   torvik_debian_changelog(NEWS VERSION MAINTAINER OUTPUT)
#                                     writes the changelog of its releases
# As a script, which the tests run on files of their own:
#   cmake -DNEWS=file -DVERSION=x.y.z -DMAINTAINER="Name <address>"
#         -DOUTPUT=file -P news.cmake

# Days in each month of a common year.
set(TORVIK_NEWS_MONTH_DAYS 31 28 31 30 31 30 31 31 30 31 30 31)
set(TORVIK_NEWS_MONTH_NAMES Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(TORVIK_NEWS_WEEKDAY_NAMES Thu Fri Sat Sun Mon Tue Wed)  # from 1970-01-01, a Thursday

# The date YEAR-MONTH-DAY as a Debian changelog writes it, at noon UTC,
# and that moment in seconds since 1970 as OUT_EPOCH; a fatal error for a
# day that no calendar has.
function(torvik_news_date year month day out)
    set(text "${year}-${month}-${day}")
    math(EXPR year "${year}")
    math(EXPR month "${month}")
    math(EXPR day "${day}")
    if(month LESS 1 OR month GREATER 12 OR year LESS 1970)
        message(FATAL_ERROR "NEWS: no such date: ${text}")
    endif()
    math(EXPR index "${month} - 1")
    list(GET TORVIK_NEWS_MONTH_DAYS ${index} month_days)
    math(EXPR by_4 "${year} % 4")
    math(EXPR by_100 "${year} % 100")
    math(EXPR by_400 "${year} % 400")
    if(month EQUAL 2 AND ((by_4 EQUAL 0 AND NOT by_100 EQUAL 0) OR by_400 EQUAL 0))
        set(month_days 29)
    endif()
    if(day LESS 1 OR day GREATER month_days)
        message(FATAL_ERROR "NEWS: no such date: ${text}")
    endif()
    list(GET TORVIK_NEWS_MONTH_NAMES ${index} month_name)
    # Days since 1970-01-01, counting years from March so that a leap day
    # falls at the end of its year.
    if(month LESS_EQUAL 2)
        math(EXPR march_year "${year} - 1")
        math(EXPR march_month "${month} + 9")
    else()
        set(march_year ${year})
        math(EXPR march_month "${month} - 3")
    endif()
    math(EXPR days "${march_year} * 365 + ${march_year} / 4 - ${march_year} / 100 + ${march_year} / 400 \
        + (153 * ${march_month} + 2) / 5 + ${day} - 1 - 719468")
    math(EXPR weekday "${days} % 7")
    list(GET TORVIK_NEWS_WEEKDAY_NAMES ${weekday} weekday_name)
    if(day LESS 10)
        set(day 0${day})
    endif()
    math(EXPR epoch "${days} * 86400 + 12 * 3600")
    set(${out} "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
    set(${out}_EPOCH ${epoch} PARENT_SCOPE)
endfunction()

# Reads NEWS and checks it. Sets, in the caller:
#   TORVIK_NEWS_VERSIONS   the releases' versions, newest first
#   TORVIK_NEWS_DATE_<v>   each one's date, as a Debian changelog writes it
#   TORVIK_NEWS_EPOCH_<v>  the same moment in seconds since 1970, UTC
#   TORVIK_NEWS_BODY_<v>   its items, one text with its lines
# A list cannot hold the items themselves, whose text may have semicolons
# and brackets; each stays one string.
function(torvik_read_news news version)
    file(READ ${news} content)
    set(versions "")
    set(entry "")           # the version of the entry being read, "Unreleased", or none yet
    set(body "")
    set(awaiting_blank NO)  # right after a heading, which an empty line must follow
    set(line_number 0)
    set(release_heading "^torvik ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    string(APPEND content "\n")
    while(NOT content STREQUAL "")
        string(FIND "${content}" "\n" end)
        string(SUBSTRING "${content}" 0 ${end} line)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${content}" ${end} -1 content)
        math(EXPR line_number "${line_number} + 1")
        set(where "${news}:${line_number}")
        string(LENGTH "${line}" length)
        if(length GREATER 79)
            message(FATAL_ERROR "${where}: longer than 79 columns")
        endif()

        set(heading "")
        if(line STREQUAL "Unreleased")
            if(NOT entry STREQUAL "")
                message(FATAL_ERROR "${where}: \"Unreleased\" stands above every release, at the top")
            endif()
            set(heading Unreleased)
        elseif(line MATCHES "${release_heading}")
            set(heading ${CMAKE_MATCH_1})
            set(year ${CMAKE_MATCH_2})
            set(month ${CMAKE_MATCH_3})
            set(day ${CMAKE_MATCH_4})
        elseif(line MATCHES "^torvik ")
            message(FATAL_ERROR "${where}: a release's heading reads \"torvik X.Y.Z (YYYY-MM-DD)\": ${line}")
        endif()

        if(NOT heading STREQUAL "")
            torvik_news_end_entry()
            if(NOT heading STREQUAL "Unreleased")
                if(DEFINED previous_version AND NOT heading VERSION_LESS previous_version)
                    message(FATAL_ERROR "${where}: ${heading} stands below ${previous_version}, newest first")
                endif()
                if(DEFINED previous_date AND "${year}${month}${day}" GREATER previous_date)
                    message(FATAL_ERROR "${where}: ${heading} is dated after the release above it")
                endif()
                torvik_news_date(${year} ${month} ${day} date)
                set(TORVIK_NEWS_DATE_${heading} "${date}" PARENT_SCOPE)
                set(TORVIK_NEWS_EPOCH_${heading} ${date_EPOCH} PARENT_SCOPE)
                list(APPEND versions ${heading})
                set(previous_version ${heading})
                set(previous_date "${year}${month}${day}")
            endif()
            set(entry ${heading})
            set(awaiting_blank YES)
        elseif(awaiting_blank)
            if(NOT line STREQUAL "")
                message(FATAL_ERROR "${where}: an empty line follows the heading")
            endif()
            set(awaiting_blank NO)
        elseif(NOT entry STREQUAL "")
            if(line STREQUAL "" OR line MATCHES "^  \\* [^ ]" OR (line MATCHES "^    [^ ]" AND NOT body STREQUAL ""))
                string(APPEND body "${line}\n")
            else()
                message(FATAL_ERROR "${where}: an item begins with \"  * \", and goes on indented by four spaces")
            endif()
        endif()
    endwhile()
    torvik_news_end_entry()

    if(versions STREQUAL "")
        message(FATAL_ERROR "${news}: no release")
    endif()
    list(GET versions 0 newest)
    if(NOT newest VERSION_EQUAL version)
        message(FATAL_ERROR "${news}: the newest release is ${newest}, the project's version ${version}: a release "
                            "names its version and date in NEWS in place of \"Unreleased\", and sets it in "
                            "CMakeLists.txt")
    endif()
    set(TORVIK_NEWS_VERSIONS ${versions} PARENT_SCOPE)
endfunction()

# Ends the entry being read in torvik_read_news: its items without the empty
# lines around them, of which it must have one at least.
macro(torvik_news_end_entry)
    if(NOT entry STREQUAL "")
        string(REGEX REPLACE "\n+$" "\n" body "${body}")
        string(REGEX REPLACE "^\n+" "" body "${body}")
        if(body STREQUAL "")
            message(FATAL_ERROR "${news}: ${entry} has no items")
        endif()
        if(NOT entry STREQUAL "Unreleased")
            set(TORVIK_NEWS_BODY_${entry} "${body}" PARENT_SCOPE)
        endif()
    endif()
    set(body "")
endmacro()

# Writes the Debian changelog of NEWS's releases to OUTPUT, each signed by
# MAINTAINER at noon of its day. What has not been released is left out.
# The file is written only when its text changes, so that packages are not
# remade for nothing, and a change to NEWS configures the build again.
function(torvik_debian_changelog news version maintainer output)
    torvik_read_news(${news} ${version})
    set(changelog "")
    foreach(release IN LISTS TORVIK_NEWS_VERSIONS)
        if(NOT changelog STREQUAL "")
            string(APPEND changelog "\n")
        endif()
        string(APPEND changelog "torvik (${release}) unstable; urgency=medium\n\n" "${TORVIK_NEWS_BODY_${release}}"
            "\n -- ${maintainer}  ${TORVIK_NEWS_DATE_${release}}\n")
    endforeach()
    file(WRITE ${output}.new "${changelog}")
    file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
    file(REMOVE ${output}.new)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(setting NEWS VERSION MAINTAINER OUTPUT)
        if(NOT DEFINED ${setting})
            message(FATAL_ERROR "usage: cmake -DNEWS=file -DVERSION=x.y.z -DMAINTAINER=\"Name <address>\" "
                                "-DOUTPUT=file -P news.cmake")
        endif()
    endforeach()
    torvik_debian_changelog(${NEWS} ${VERSION} "${MAINTAINER}" ${OUTPUT})
endif()
