#!/usr/bin/env bash
# Whether two builds of the encoder write the same bytes: builds
# stream_digests.cpp against each, runs both over the same generated inputs
# (and pieces of a few files of the machine) and compares their lines: the
# stream, the progress counts, the final sizes and the sink's writes of
# every input. Any difference is printed, and the exit status is 1.
#
#   bench/compare_streams.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]
#
# OLD_SOURCE is a checkout of the earlier commit and OLD_BUILD its build
# folder; NEW_BUILD is this tree's. Both builds must have the static codec
# library, as by default (lzss/libtorvik_lzss.a). COUNT inputs, 30,000 by
# default, take about 15 seconds a build, and as much again for the
# smallest streams, which are compared too where both builds have
# Parse::Smallest.
set -euo pipefail

old_source=${1:?usage: bench/compare_streams.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]}
old_build=${2:?usage: bench/compare_streams.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]}
new_build=${3:?usage: bench/compare_streams.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]}
count=${4:-30000}
here=$(cd "$(dirname "$0")" && pwd)
new_source=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Text, an executable, C++ and Python source, where the machine has them.
files=()
for file in /usr/share/common-licenses/GPL-3 /usr/bin/cmake /usr/include/c++/*/bits/stl_algo.h \
    /usr/lib/python3*/inspect.py /usr/include/stdio.h; do
    [[ -f $file ]] && files+=("$file")
done

# The smallest streams too, where both builds can make them.
smallest=()
what="streams"
if grep -q 'Smallest' "$old_source/lzss/include/torvik/lzss/encoder.hpp" &&
    grep -q 'Smallest' "$new_source/lzss/include/torvik/lzss/encoder.hpp"; then
    smallest=(-DSTREAM_DIGESTS_SMALLEST)
    what="streams, smallest streams"
fi

build_digests() {  # SOURCE BUILD OUTPUT
    "${CXX:-c++}" -std=c++20 -O2 "${smallest[@]}" -I"$1/lzss/include" -I"$2/include" "$here/stream_digests.cpp" \
        "$2/lzss/libtorvik_lzss.a" -o "$3"
}
build_digests "$old_source" "$old_build" "$work/old"
build_digests "$new_source" "$new_build" "$work/new"
"$work/old" 0 "$count" "${files[@]}" > "$work/old.txt"
"$work/new" 0 "$count" "${files[@]}" > "$work/new.txt"
if cmp -s "$work/old.txt" "$work/new.txt"; then
    echo "the same $what, progress counts, sizes and writes for all $count inputs"
else
    diff "$work/old.txt" "$work/new.txt" > "$work/differences.txt" || true
    echo "the builds differ on $(grep -c '^>' "$work/differences.txt") of $(wc -l < "$work/old.txt") lines ($what):"
    head -n 20 "$work/differences.txt"
    exit 1
fi
