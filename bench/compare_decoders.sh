#!/usr/bin/env bash
# Whether two builds of the decoder give the same data: builds
# decode_digests.cpp against each, runs both over the same generated token
# streams, sound, damaged and random, and compares their lines: the data of
# the stream decoder and of the in-memory one, and the stream decoder's
# count. Any difference is printed, and the exit status is 1.
#
#   bench/compare_decoders.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]
#
# OLD_SOURCE is a checkout of the earlier commit and OLD_BUILD its build
# folder; NEW_BUILD is this tree's. Both builds must have the static codec
# library, as by default (lzss/libtorvik_lzss.a). COUNT streams, 20,000 by
# default, take about half a minute a build.
set -euo pipefail

old_source=${1:?usage: bench/compare_decoders.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]}
old_build=${2:?usage: bench/compare_decoders.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]}
new_build=${3:?usage: bench/compare_decoders.sh OLD_SOURCE OLD_BUILD NEW_BUILD [COUNT]}
count=${4:-20000}
here=$(cd "$(dirname "$0")" && pwd)
new_source=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_digests() {  # SOURCE BUILD OUTPUT
    "${CXX:-c++}" -std=c++20 -O2 -I"$1/lzss/include" -I"$2/include" "$here/decode_digests.cpp" \
        "$2/lzss/libtorvik_lzss.a" -o "$3"
}
build_digests "$old_source" "$old_build" "$work/old"
build_digests "$new_source" "$new_build" "$work/new"
"$work/old" 0 "$count" > "$work/old.txt"
"$work/new" 0 "$count" > "$work/new.txt"
if cmp -s "$work/old.txt" "$work/new.txt"; then
    echo "the same data from both decoders, and the same counts, for all $count streams"
else
    diff "$work/old.txt" "$work/new.txt" > "$work/differences.txt" || true
    echo "the builds differ on $(grep -c '^>' "$work/differences.txt") of $(wc -l < "$work/old.txt") lines:"
    head -n 20 "$work/differences.txt"
    exit 1
fi
