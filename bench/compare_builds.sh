#!/usr/bin/env bash
# The figures of bench/README.md: torvik_bench of this build and, in turns
# with it, of another one, on the corpus and on ordinary files of the
# machine, each pinned to one core; then summarize.py over all the runs.
#
#   bench/compare_builds.sh NEW_BUILD [OLD_BUILD]
#
# NEW_BUILD and OLD_BUILD are build folders made with
# -DCMAKE_BUILD_TYPE=Release -DTORVIK_BUILD_BENCHMARKS=ON (README.md says
# how; an old commit is built the same way from a checkout of its own).
# Without OLD_BUILD only NEW_BUILD is run. Settings, from the environment:
#   ROUNDS  runs of each build, in turns (default 3)
#   CORE    the core they are pinned to (default 2)
#   FILES   files measured beside the corpus (default: the four below)
#   OUT     folder for the JSON of every run (default: a new temporary one)
# The JSON files stay, so that the summary can be made again or in part.
set -euo pipefail

new_build=${1:?usage: bench/compare_builds.sh NEW_BUILD [OLD_BUILD]}
old_build=${2:-}
rounds=${ROUNDS:-3}
core=${CORE:-2}
out=${OUT:-$(mktemp -d)}
# Text, an x86-64 executable, C++ and Python source: files unlike the
# corpus, at hand on a Debian machine with the build tools.
default_files="/usr/share/common-licenses/GPL-3 /usr/bin/ninja /usr/include/c++/12/bits/stl_algo.h"
default_files+=" $(ls /usr/lib/python3*/inspect.py | head -n 1)"
read -r -a files <<< "${FILES:-$default_files}"
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$out"
new_runs=()
old_runs=()
for round in $(seq 1 "$rounds"); do
    echo "round $round of $rounds" >&2
    taskset -c "$core" "$new_build/bench/torvik_bench" "${files[@]}" \
        --benchmark_out="$out/new-$round.json" --benchmark_out_format=json > /dev/null
    new_runs+=("$out/new-$round.json")
    if [[ -n "$old_build" ]]; then
        taskset -c "$core" "$old_build/bench/torvik_bench" "${files[@]}" \
            --benchmark_out="$out/old-$round.json" --benchmark_out_format=json > /dev/null
        old_runs+=("$out/old-$round.json")
    fi
done
echo "runs kept in $out" >&2
if [[ -n "$old_build" ]]; then
    python3 "$here/summarize.py" "${new_runs[@]}" --then "${old_runs[@]}"
else
    python3 "$here/summarize.py" "${new_runs[@]}"
fi
