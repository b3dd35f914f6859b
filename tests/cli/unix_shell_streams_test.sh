#!/usr/bin/env bash
# The Windows tool under Wine, started by a Unix shell as make starts it
# there, with an output that is the very file of its own redirected
# standard output or standard error. Wine makes a handle of each descriptor
# that the shell hands down, and that handle tells less of its file than
# one that a Windows program opens: the run must still know the file for
# the one that it names, and write it through that stream alone, as on
# POSIX systems; a run that opened it a second time wrote its texts over
# the data (`> log`) or lost the file's head (`>> log`).
#
#   unix_shell_streams_test.sh WINE TOOL
#
# Exit status 0 when every case holds, 1 when one fails.
set -uo pipefail
WINE=$1
TOOL=$2
TEMP=$(mktemp -d)
trap 'rm -rf "$TEMP"' EXIT
cd "$TEMP" || exit 1

failures=0

# expect_file WHAT NAME EXPECTED_FILE: the file NAME holds exactly the
# bytes of EXPECTED_FILE.
expect_file() {
    if ! cmp -s "$2" "$3"; then
        printf '%s: %s does not hold what %s does\n' "$1" "$2" "$3" >&2
        od -c "$2" | head -n 5 >&2
        failures=$((failures + 1))
    fi
}

# expect_status WHAT STATUS EXPECTED
expect_status() {
    if [[ $2 != "$3" ]]; then
        printf '%s: exit status %s, not %s\n' "$1" "$2" "$3" >&2
        failures=$((failures + 1))
    fi
}

run() { "$WINE" "$TOOL" "$@"; }

seq 1 1000 > in.bin
# What a run with a plain output file writes, and what it prints.
run f in.bin packed > texts 2> /dev/null
expect_status "reference run" $? 0
[[ -s packed && -s texts ]] || { echo "the reference run wrote nothing" >&2; exit 1; }
: > empty

# The output is standard output: the data goes through it, the texts to
# standard error.
printf 'an old log\n' > log
run f in.bin log > log 2> errors
expect_status "> log" $? 0
expect_file "> log" log packed
expect_file "> log" errors texts

# Appended to, the file keeps its head.
printf 'earlier lines\n' > ap
cat ap packed > appended
run f in.bin ap >> ap 2> errors
expect_status ">> ap" $? 0
expect_file ">> ap" ap appended
expect_file ">> ap" errors texts

# The output is standard error: the texts go to standard output.
run f in.bin log 2> log > printed
expect_status "2> log" $? 0
expect_file "2> log" log packed
expect_file "2> log" printed texts

# Both streams are the output: the texts go nowhere.
run f in.bin both > both 2>&1
expect_status "> both 2>&1" $? 0
expect_file "> both 2>&1" both packed

# Another file than the one that standard output is redirected to is
# written by its name, and the texts go to standard output as usual.
printf 'an old log\n' > log
printf 'an old output\n' > other
run f in.bin other > log 2> errors
expect_status "other" $? 0
expect_file "other" other packed
expect_file "other" log texts
expect_file "other" errors empty

((failures == 0))
