# The Debian changelog as cmake/news.cmake makes it from NEWS: the exact
# bytes for a NEWS file that holds every kind of line, and a refusal, with
# its reason, for each fault that would make the two disagree or give dpkg
# a changelog it cannot read. Called by ctest with -DNEWS_SCRIPT= -DWORK_DIR=.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(maintainer "A Packager <packager@example.org>")
set(failures 0)

# Runs the script on NEWS text `news` with the project version `version`;
# sets `status`, `output` (the script's messages) and `changelog`.
function(make_changelog name news version)
    file(WRITE ${WORK_DIR}/${name}.news "${news}")
    file(REMOVE ${WORK_DIR}/${name}.changelog)
    execute_process(COMMAND ${CMAKE_COMMAND} -DNEWS=${WORK_DIR}/${name}.news -DVERSION=${version}
            "-DMAINTAINER=${maintainer}" -DOUTPUT=${WORK_DIR}/${name}.changelog -P ${NEWS_SCRIPT}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(status ${result} PARENT_SCOPE)
    set(output "${out}" PARENT_SCOPE)
    set(changelog "")
    if(EXISTS ${WORK_DIR}/${name}.changelog)
        file(READ ${WORK_DIR}/${name}.changelog changelog)
    endif()
    set(changelog "${changelog}" PARENT_SCOPE)
endfunction()

function(expect_changelog name news version expected)
    make_changelog(${name} "${news}" ${version})
    if(NOT status EQUAL 0 OR NOT changelog STREQUAL expected)
        message(SEND_ERROR "${name}: status ${status}\n${output}\nmade:\n${changelog}\nexpected:\n${expected}")
    endif()
endfunction()

function(expect_refusal name news version reason)
    make_changelog(${name} "${news}" ${version})
    # CMake folds its messages into lines of its own.
    string(REGEX REPLACE "[ \n]+" " " flat "${output}")
    string(FIND "${flat}" "${reason}" found)
    if(status EQUAL 0 OR found EQUAL -1 OR EXISTS ${WORK_DIR}/${name}.changelog)
        message(SEND_ERROR "${name}: status ${status}, expected a refusal saying \"${reason}\":\n${output}")
    endif()
endfunction()

# Every kind of line: a preamble, what is not yet released (left out), a
# release on a leap day, one from another century, items of several lines
# whose text has what CMake would otherwise take for its own (semicolons,
# brackets, @VAR@, ${VAR}, backslashes), and empty lines to spare.
expect_changelog(sample [=[A preamble, which says what this file is.
  * Not an item: the preamble may say anything.

Unreleased

  * What has landed since 2.0.0.

torvik 2.0.0 (2024-02-29)

  * Options; one [two] @PROJECT_VERSION@ ${CMAKE_COMMAND} and a \ back
    slash, on two lines.


  * A second item.
torvik 1.9.10 (2000-03-01)

  * The only item of 1.9.10.
]=] 2.0.0 [=[torvik (2.0.0) unstable; urgency=medium

  * Options; one [two] @PROJECT_VERSION@ ${CMAKE_COMMAND} and a \ back
    slash, on two lines.


  * A second item.

 -- A Packager <packager@example.org>  Thu, 29 Feb 2024 12:00:00 +0000

torvik (1.9.10) unstable; urgency=medium

  * The only item of 1.9.10.

 -- A Packager <packager@example.org>  Wed, 01 Mar 2000 12:00:00 +0000
]=])

# Versions compare as numbers: 1.10.0 is newer than 1.9.0. Months and days
# with a leading zero are decimal.
expect_changelog(numeric_versions [=[torvik 1.10.0 (1999-12-31)

  * Ten.

torvik 1.9.0 (1999-08-09)

  * Nine.
]=] 1.10.0 [=[torvik (1.10.0) unstable; urgency=medium

  * Ten.

 -- A Packager <packager@example.org>  Fri, 31 Dec 1999 12:00:00 +0000

torvik (1.9.0) unstable; urgency=medium

  * Nine.

 -- A Packager <packager@example.org>  Mon, 09 Aug 1999 12:00:00 +0000
]=])

set(release_1_0 "torvik 1.0.0 (2026-12-22)\n\n  * One.\n")
expect_refusal(other_version "${release_1_0}" 1.1.0 "the newest release is 1.0.0, the project's version 1.1.0")
expect_refusal(only_unreleased "Unreleased\n\n  * Soon.\n" 1.0.0 "no release")
expect_refusal(unreleased_below "${release_1_0}\nUnreleased\n\n  * Soon.\n" 1.0.0 "stands above every release")
expect_refusal(bad_heading "torvik 1.0 (2026-12-22)\n\n  * One.\n" 1.0.0 "a release's heading reads")
expect_refusal(bad_heading_date "torvik 1.0.0 (22 Dec 2026)\n\n  * One.\n" 1.0.0 "a release's heading reads")
expect_refusal(older_above "${release_1_0}\ntorvik 1.1.0 (2026-12-20)\n\n  * Two.\n" 1.0.0 "1.1.0 stands below 1.0.0")
expect_refusal(same_version "${release_1_0}\n${release_1_0}" 1.0.0 "1.0.0 stands below 1.0.0")
expect_refusal(dated_after "torvik 1.1.0 (2026-12-20)\n\n  * Two.\n\n${release_1_0}" 1.1.0 "1.0.0 is dated after")
expect_refusal(no_leap_day "torvik 1.0.0 (2026-02-29)\n\n  * One.\n" 1.0.0 "no such date: 2026-02-29")
expect_refusal(no_month "torvik 1.0.0 (2026-13-01)\n\n  * One.\n" 1.0.0 "no such date: 2026-13-01")
expect_refusal(no_day "torvik 1.0.0 (2026-04-31)\n\n  * One.\n" 1.0.0 "no such date: 2026-04-31")
expect_refusal(no_blank "torvik 1.0.0 (2026-12-22)\n  * One.\n" 1.0.0 "an empty line follows the heading")
expect_refusal(no_items "Unreleased\n\n${release_1_0}" 1.0.0 "Unreleased has no items")
expect_refusal(release_without_items "torvik 1.1.0 (2026-12-24)\n\n\n${release_1_0}" 1.1.0 "1.1.0 has no items")
expect_refusal(other_bullet "torvik 1.0.0 (2026-12-22)\n\n  - One.\n" 1.0.0 "an item begins with")
expect_refusal(continuation_first "torvik 1.0.0 (2026-12-22)\n\n    One.\n" 1.0.0 "an item begins with")
expect_refusal(tab_indent "torvik 1.0.0 (2026-12-22)\n\n  * One,\n\tand two.\n" 1.0.0 "an item begins with")
string(REPEAT "x" 75 long)
expect_refusal(long_line "torvik 1.0.0 (2026-12-22)\n\n  * ${long}.\n" 1.0.0 "longer than 79 columns")

# The moment of a release's date that the packages' time stamps take, in
# seconds since 1970 (date -u -d 'DAY 12:00' +%s), on the days above.
include(${NEWS_SCRIPT})
foreach(case "1970;01;01;43200" "2000;03;01;951912000" "2024;02;29;1709208000")
    list(GET case 0 year)
    list(GET case 1 month)
    list(GET case 2 day)
    list(GET case 3 expected)
    torvik_news_date(${year} ${month} ${day} date)
    if(NOT date_EPOCH STREQUAL expected)
        message(SEND_ERROR "${year}-${month}-${day}: epoch ${date_EPOCH}, not ${expected}")
    endif()
endforeach()
