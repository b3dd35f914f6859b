#!/usr/bin/env bash
# Two builds of the encoder compared call by call in one process: how fast
# each encodes the corpus and the ordinary files of the machine, in turns,
# and how many instructions each runs per input, counted by callgrind, which
# gives the same count on every run however busy the machine is.
#
#   bench/compare_calls.sh OLD_SOURCE OLD_BUILD NEW_BUILD
#
# OLD_SOURCE is a checkout of the earlier commit and OLD_BUILD its build
# folder; NEW_BUILD is this tree's, made with -DTORVIK_BUILD_BENCHMARKS=ON
# (for torvik_write_corpus). Both must have the static codec library, as by
# default. Settings, from the environment:
#   ROUNDS  calls of each build on each input, in turns (default 200)
#   CORE    the core the timing is pinned to (default 2)
#   FILES   files measured beside the corpus (default: those of
#           compare_builds.sh)
#   COUNT   0 leaves out the count of instructions (default 1; it needs
#           valgrind and takes about a minute)
set -euo pipefail

old_source=${1:?usage: bench/compare_calls.sh OLD_SOURCE OLD_BUILD NEW_BUILD}
old_build=${2:?usage: bench/compare_calls.sh OLD_SOURCE OLD_BUILD NEW_BUILD}
new_build=${3:?usage: bench/compare_calls.sh OLD_SOURCE OLD_BUILD NEW_BUILD}
rounds=${ROUNDS:-200}
core=${CORE:-2}
count=${COUNT:-1}
default_files="/usr/share/common-licenses/GPL-3 /usr/bin/ninja /usr/include/c++/12/bits/stl_algo.h"
default_files+=" $(ls /usr/lib/python3*/inspect.py | head -n 1)"
read -r -a files <<< "${FILES:-$default_files}"
here=$(cd "$(dirname "$0")" && pwd)
new_source=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each build's static library inside a plug-in of its own, whose one
# exported symbol is the entry point.
build_plugin() {  # SOURCE BUILD OUTPUT
    "${CXX:-c++}" -std=c++20 -O2 -fPIC -shared -fvisibility=hidden -I"$1/lzss/include" -I"$2/include" \
        "$here/encoder_plugin.cpp" -Wl,--whole-archive "$2/lzss/libtorvik_lzss.a" -Wl,--no-whole-archive \
        -Wl,--exclude-libs,ALL -o "$3"
}
build_plugin "$old_source" "$old_build" "$work/old.so"
build_plugin "$new_source" "$new_build" "$work/new.so"
"${CXX:-c++}" -std=c++20 -O2 "$here/call_pair.cpp" -ldl -o "$work/call_pair"
"$new_build/bench/torvik_write_corpus" "$work/inputs" "${files[@]}"
inputs=("$work"/inputs/*.bin)

taskset -c "$core" "$work/call_pair" time "$work/old.so" "$work/new.so" "$rounds" "${inputs[@]}"

if [[ $count == 0 ]]; then
    exit 0
fi
# One dump of the counts after each call of the entry point, and only
# inside it: the loading of the inputs and the plug-ins is not counted.
for build in old new; do
    mkdir "$work/$build-counts"
    valgrind --tool=callgrind --toggle-collect=torvik_plugin_encode --dump-after=torvik_plugin_encode \
        --callgrind-out-file="$work/$build-counts/dump" "$work/call_pair" once "$work/$build.so" "${inputs[@]}" \
        2> "$work/$build-valgrind.log"
done
echo
echo "| input | old instructions per byte | new instructions per byte | new / old |"
echo "|---|---:|---:|---:|"
call=0
for input in "${inputs[@]}"; do
    call=$((call + 1))
    bytes=$(stat -c %s "$input")
    old=$(sed -n 's/^totals: //p' "$work/old-counts/dump.$call")
    new=$(sed -n 's/^totals: //p' "$work/new-counts/dump.$call")
    awk -v name="$(basename "$input" .bin)" -v bytes="$bytes" -v old="$old" -v new="$new" \
        'BEGIN { printf "| %s | %.1f | %.1f | %.3f |\n", name, old / bytes, new / bytes, new / old }'
done
