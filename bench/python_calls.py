"""What the Python package costs over the C call: torvik.pack and
torvik.unpack of the corpus's English text at 1 KiB and 64 KiB, beside
torvik_pack and torvik_unpack of the same bytes made from C by
torvik_c_bench (bench/c_calls.cpp).

    python3 bench/python_calls.py --c-bench BUILD/bench/torvik_c_bench

with the package importable, such as the wheel installed in a venv, on the
same build of the library. Each side is the median of seven runs, Google
Benchmark's repetitions for C and timeit's for Python, each run long enough
to last about 0.2 s. The package's own work is the difference: checking its
arguments, exporting the buffer, the output's allocation and its copy into
bytes.
"""

import argparse
import json
import pathlib
import statistics
import subprocess
import timeit

import torvik

ENGLISH = pathlib.Path(__file__).resolve().parents[1] / "corpus" / "files" / "english.txt"
SIZES = {1024: "1 KiB", 65536: "64 KiB"}


def english(size):
    """The first `size` bytes of the corpus's English sample: the held file
    repeated from its start, as the corpus makes it."""
    text = ENGLISH.read_bytes()
    return (text * (size // len(text) + 1))[:size]


def c_times(c_bench):
    """{(call, size): microseconds} from torvik_c_bench: the median of its
    repetitions."""
    run = subprocess.run([c_bench, "--benchmark_format=json", "--benchmark_min_time=0.2",
                          "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True)
    times = {}
    for result in json.loads(run.stdout)["benchmarks"]:
        if result.get("aggregate_name") == "median":
            call, size = result["run_name"].split("/")
            times[(call[len("c_"):], int(size))] = result["real_time"]
    return times


def python_time(call):
    """Microseconds per call: the median of seven runs of about 0.2 s each."""
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    return statistics.median(timer.repeat(repeat=7, number=number)) / number * 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--c-bench", required=True, help="the torvik_c_bench program of the same build")
    options = parser.parse_args()
    c = c_times(options.c_bench)
    print(f"libtorvik {torvik.version()}, the package from {pathlib.Path(torvik.__file__).parent}")
    print()
    print("| Call | Input | C (µs) | Python (µs) | Python over C (µs) |")
    print("|---|---|---|---|---|")
    for size, label in SIZES.items():
        data = english(size)
        packed = torvik.pack(data)
        assert torvik.unpack(packed) == data
        for call, function in (("pack", lambda: torvik.pack(data)), ("unpack", lambda: torvik.unpack(packed))):
            python = python_time(function)
            native = c[(call, size)]
            print(f"| `torvik.{call}` | {label} | {native:.1f} | {python:.1f} | {python - native:.1f} |")


if __name__ == "__main__":
    main()
