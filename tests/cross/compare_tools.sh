#!/usr/bin/env bash
# The tool of another build held against this machine's own: every command
# line below on every input file, run by each tool in a fresh folder of its
# own. The output file (or that there is none), standard output, standard
# error and the exit status must be the same bytes for both.
#
#   tests/cross/compare_tools.sh NATIVE_TOOL OTHER_TOOL INPUT_FOLDER [JOBS]
#
# OTHER_TOOL is anything that runs the other tool as a user runs it: a
# cross build's tool itself where this machine runs it, or its launcher
# under qemu (tests/support/emulated_program.c). The inputs are those of
# torvik_web_inputs: the corpus, FRBM and NOLT files made from it, and the
# files at the edges of every rule.
set -euo pipefail

native=${1:?usage: compare_tools.sh NATIVE_TOOL OTHER_TOOL INPUT_FOLDER [JOBS]}
other=${2:?usage: compare_tools.sh NATIVE_TOOL OTHER_TOOL INPUT_FOLDER [JOBS]}
inputs=${3:?usage: compare_tools.sh NATIVE_TOOL OTHER_TOOL INPUT_FOLDER [JOBS]}
jobs=${4:-$(nproc 2>/dev/null || echo 2)}
# Each run starts in a folder of its own.
native=$(realpath "$native") other=$(realpath "$other") inputs=$(realpath "$inputs")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every switch, either case, with no ID, with IDs up to the largest and a
# refused one; the options before a compressing and an expanding switch;
# and the listing and the test of a file, which write none.
command_lines=(c e f d C1 E4660 F65535 D9 e65536 "--best c" "--best e" "--best F7" "-q e" "-q d" "-q --best f"
    l t)

# run TOOL FOLDER INPUT WORD...: the tool on INPUT, out.bin the output for
# a converting switch, in FOLDER, which keeps what it printed and left.
run() {
    local tool=$1 folder=$2 input=$3
    shift 3
    mkdir -p "$folder"
    local last=${*: -1}
    local status=0
    if [[ $last == [lLtT] ]]; then
        (cd "$folder" && "$tool" "$@" "$input" >stdout 2>stderr) || status=$?
    else
        (cd "$folder" && "$tool" "$@" "$input" out.bin >stdout 2>stderr) || status=$?
    fi
    echo "$status" >"$folder/status"
}
export -f run

list=$work/command_lines
count=0
for input in "$inputs"/*; do
    for line in "${command_lines[@]}"; do
        count=$((count + 1))
        printf '%s\t%s\t%s\n' "$count" "$input" "$line" >>"$list"
    done
done
# Each line runs in both tools; the folders are named by its number.
while IFS=$'\t' read -r number input line; do
    printf '%s\0' "run \"$native\" \"$work/native/$number\" \"$input\" $line"
    printf '%s\0' "run \"$other\" \"$work/other/$number\" \"$input\" $line"
done <"$list" | xargs -0 -P "$jobs" -n 1 bash -c

differing=0
while IFS=$'\t' read -r number input line; do
    if ! diff -r "$work/native/$number" "$work/other/$number" >"$work/diff" 2>&1; then
        differing=$((differing + 1))
        # The first few in full; a fault of one kind shows in many.
        if ((differing <= 10)); then
            echo "differs: torvik $line $(basename "$input")" >&2
            head -n 20 "$work/diff" >&2
        fi
    fi
done <"$list"
echo "$((count - differing)) of $count command lines gave the same files and texts"
((differing == 0))
