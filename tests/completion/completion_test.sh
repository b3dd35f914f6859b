#!/usr/bin/env bash
# The bash completion as bash calls it: the words of a command line in
# COMP_WORDS, the cursor's word in COMP_CWORD, the function called, and what
# it offers read back from COMPREPLY, in a folder of real files.
#
#   completion_test.sh plain COMPLETION_FILE
#       the completion sourced into a bare bash
#   completion_test.sh library COMPLETION_FILE BASH_COMPLETION
#       the same cases with bash-completion's library loaded first, whose
#       word splitting and file names the completion then uses
#   completion_test.sh installed BUILD_DIR CONFIG BASH_COMPLETION
#       the completion installed by `cmake --install` into a fresh prefix,
#       where bash-completion must find it for that prefix on its own
#
# Exit status 0 when every case holds, 1 when one fails, 77 (a skip for
# ctest) when bash-completion's library is not there.
set -uo pipefail
SKIP=77
TEMP=$(mktemp -d)
trap 'rm -rf "$TEMP"' EXIT

fail() { printf 'completion_test: %s\n' "$*" >&2; exit 1; }

library_or_skip() {
    [[ -f $1 ]] || { echo "bash-completion is not installed ($1): skipped"; exit "$SKIP"; }
}

failures=0

# check WORD... offers CANDIDATE...: the command line `torvik WORD...`, with the
# cursor at the end of the last word (give '' for a new, empty word), must
# be offered exactly the candidates, in any order.
check() {
    local words=(torvik) expected=()
    while [[ $1 != offers ]]; do words+=("$1"); shift; done
    shift
    expected=("$@")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="${words[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _torvik torvik "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
    if [[ $got != "$want" ]]; then
        printf 'torvik %s|\n  offered: %s\n  wanted:  %s\n' "${words[*]:1}" "${got//$'\n'/ }" "${want//$'\n'/ }" >&2
        failures=$((failures + 1))
    fi
}

run_cases() {
    mkdir "$TEMP/work" "$TEMP/work/sub"
    cd "$TEMP/work" || fail "no working folder"
    touch in.bin map.frb map.nlt "with space.bin" sub/inner.bin
    local all_files=(in.bin map.frb map.nlt "with space.bin" sub)

    # The first word: the forms, the options, and each as its beginning gives.
    check '' offers c d e f l t --best -q --quiet -h --help -V --version
    check - offers --best -q --quiet -h --help -V --version
    check -- offers --best --quiet --help --version
    check d offers d
    check --v offers --version
    check x offers
    # After -q a form or --best, never -q again, -h or -V.
    check -q '' offers c d e f l t --best
    check --quiet - offers --best
    check -q -q '' offers
    # After --best only a compressing switch, or -q if it has not come.
    check --best '' offers c e f -q --quiet
    check --best - offers -q --quiet
    check --best -q '' offers c e f
    check -q --best '' offers c e f
    check --best --best '' offers
    check --best d offers

    # A switch, with or without its ID, in either case, takes an input and
    # an output.
    check e12 '' offers "${all_files[@]}"
    check e12 map. offers map.frb map.nlt
    check F with offers "with space.bin"
    check c sub/ offers sub/inner.bin
    check E map.frb m offers map.frb map.nlt
    check -q d map.nlt '' offers "${all_files[@]}"
    check fx '' offers "${all_files[@]}"
    check e12 map.frb map.nlt '' offers
    check -q d map.nlt out.bin '' offers
    check --best e12 '' offers "${all_files[@]}"
    check -q --best F map.frb m offers map.frb map.nlt
    check --best -q c map.frb map.nlt '' offers
    # --best with any other form is no command line that the tool takes.
    check --best d '' offers
    check --best -q D5 map.nlt '' offers
    check --best l '' offers
    check -q --best t m offers

    # l and t take one file; the same letters with more to them are no form.
    check l m offers map.frb map.nlt
    check T '' offers "${all_files[@]}"
    check -q t m offers map.frb map.nlt
    check t map.nlt '' offers
    check lx '' offers
    check 'l5' '' offers

    # Help and version stand alone.
    check -h '' offers
    check --version '' offers

    ((failures == 0)) || fail "$failures cases offered other words"
}

case ${1-} in
plain)
    [[ $# -eq 2 ]] || fail "usage: $0 plain COMPLETION_FILE"
    # shellcheck source=/dev/null
    source "$2" || fail "cannot source $2"
    declare -F _init_completion >/dev/null && fail "bash-completion is loaded in the plain case"
    run_cases
    ;;
library)
    [[ $# -eq 3 ]] || fail "usage: $0 library COMPLETION_FILE BASH_COMPLETION"
    library_or_skip "$3"
    # shellcheck source=/dev/null
    source "$3" || fail "cannot load $3"
    # shellcheck source=/dev/null
    source "$2" || fail "cannot source $2"
    run_cases
    ;;
installed)
    [[ $# -eq 4 ]] || fail "usage: $0 installed BUILD_DIR CONFIG BASH_COMPLETION"
    library_or_skip "$4"
    cmake --install "$2" --config "$3" --prefix "$TEMP/prefix" --component tool >/dev/null ||
        fail "cmake --install failed"
    [[ -f $TEMP/prefix/share/bash-completion/completions/torvik ]] ||
        fail "not installed as share/bash-completion/completions/torvik"
    # bash-completion looks under each folder of XDG_DATA_DIRS, as it is
    # set for the prefix's share folder, and loads the file on first use.
    export XDG_DATA_DIRS=$TEMP/prefix/share BASH_COMPLETION_USER_DIR=$TEMP/user
    # shellcheck source=/dev/null
    source "$4" || fail "cannot load $4"
    complete -r torvik 2>/dev/null
    __load_completion torvik || fail "bash-completion does not find the completion for $TEMP/prefix"
    [[ $(complete -p torvik) == "complete -F _torvik torvik" ]] || fail "loaded: $(complete -p torvik)"
    run_cases
    ;;
*) fail "usage: $0 plain|library|installed ..." ;;
esac
echo "completion_test: $1: every case holds"
