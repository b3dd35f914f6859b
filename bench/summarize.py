#!/usr/bin/env python3
"""Summarize a torvik_bench run as Markdown.

Reads the output of `torvik_bench --benchmark_format=json` (a file name, or
standard input when it is "-" or left out) and prints one table row per input
with the throughput of every codec and the compressed sizes, then the
geometric-mean throughput of torvik's encoder against zlib at level 9 and of
torvik's decoders (the stream decoder and the one into memory) against
zlib's uncompress, over the inputs that have both,
again without the kinds that are mostly runs of one byte (zeros, runs), and
once more over the 4 KiB inputs of the other kinds; last, the smallest
stream (Parse::Smallest) against the default one, input by input: its size
and its encoding time.

Throughput is uncompressed bytes per second, in MiB/s (2^20 bytes), the unit
that Google Benchmark's own "M/s" stands for. When the run had repetitions,
the median of each benchmark is used; given several runs of one build, the
median over the runs. With --then, the runs of another build (an earlier
commit, say), made in turns with these, are set beside them: torvik's
encoder and decoder, now against then, input by input.
"""

import argparse
import json
import math
import statistics
import sys

# Benchmark names are CODEC/KIND/SIZE; these are the codecs, in table order.
CODECS = [
    ("torvik_encode", "torvik encode"),
    ("torvik_smallest", "torvik smallest"),
    ("zlib_compress_6", "zlib -6"),
    ("zlib_compress_9", "zlib -9"),
    ("torvik_decode", "torvik decode"),
    ("torvik_decode_memory", "torvik decode in memory"),
    ("zlib_uncompress", "zlib uncompress"),
    ("torvik_encode_chunks", "torvik encode, pieces in turn"),
    ("zlib_compress_9_chunks", "zlib -9, pieces in turn"),
]
# Whose compressed size goes in the table: the decoders expand the same
# streams as torvik_encode and zlib_compress_9 write.
SIZE_COLUMNS = [
    ("torvik_encode", "torvik bytes"),
    ("torvik_smallest", "torvik smallest bytes"),
    ("zlib_compress_6", "zlib -6 bytes"),
    ("zlib_compress_9", "zlib -9 bytes"),
]
# (ours, theirs, what is compared)
COMPARISONS = [
    ("torvik_encode", "zlib_compress_9", "encode: torvik vs zlib -9"),
    ("torvik_decode", "zlib_uncompress", "decode: torvik vs zlib uncompress"),
    ("torvik_decode_memory", "zlib_uncompress", "decode in memory: torvik vs zlib uncompress"),
    ("torvik_encode_chunks", "zlib_compress_9_chunks",
     "encode, the 4 KiB pieces of a 64 KiB input in turn: torvik vs zlib -9"),
]
MIB = 1024 * 1024
# Kinds that are mostly runs of one byte value, where both codecs are fast
# and torvik much the faster: each geometric mean is given once more without
# them, for ordinary data alone.
RUN_KINDS = ("zeros", "runs")
WITHOUT_RUNS_TITLE = ", without " + " and ".join(RUN_KINDS)
# The small inputs of ordinary data, where most of this platform's assets lie.
SMALL_TITLE = ", 4 KiB inputs" + WITHOUT_RUNS_TITLE


def load_run(document):
    """{(codec, input): {"rate": bytes/s, "compressed": bytes} or None}, and the inputs in run order."""
    samples = {}  # (codec, input) -> its measured runs
    medians = {}
    inputs = []
    for entry in document.get("benchmarks", []):
        name = entry.get("run_name", entry["name"])
        codec, _, input_name = name.partition("/")
        if codec not in dict(CODECS) or not input_name:
            continue
        if input_name not in inputs:
            inputs.append(input_name)
        key = (codec, input_name)
        if entry.get("error_occurred"):
            medians[key] = None
            continue
        run = {"rate": entry.get("bytes_per_second"), "compressed": entry.get("compressed")}
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[key] = run
        else:
            samples.setdefault(key, []).append(run)

    results = {}
    for key, runs in samples.items():
        results[key] = {
            "rate": statistics.median(run["rate"] for run in runs),
            "compressed": runs[0]["compressed"],
        }
    results.update(medians)  # Google Benchmark's own median, or a failure
    return results, inputs


def load_results(documents):
    """load_run's results over several runs of one build: the median rate of each benchmark."""
    runs = [load_run(document) for document in documents]
    inputs = []
    for _, run_inputs in runs:
        inputs += [name for name in run_inputs if name not in inputs]
    results = {}
    for key in {key for run, _ in runs for key in run}:
        measured = [run.get(key) for run, _ in runs if key in run]
        if any(result is None for result in measured):
            results[key] = None  # a failure in any run
            continue
        results[key] = {
            "rate": statistics.median(result["rate"] for result in measured),
            "compressed": measured[0]["compressed"],
        }
    return results, inputs


def input_bytes(input_name):
    """65536 for "english/64KiB"."""
    size = input_name.rpartition("/")[2]
    return int(size.removesuffix("KiB")) * 1024 if size.endswith("KiB") else None


def is_run_kind(input_name):
    """Whether "zeros/4KiB" and the like is of one of RUN_KINDS."""
    return input_name.partition("/")[0] in RUN_KINDS


def is_small(input_name):
    """Whether "english/4KiB" and the like is one of the 4 KiB inputs."""
    return input_bytes(input_name) == 4096


def geomean(values):
    return math.exp(sum(math.log(value) for value in values) / len(values))


def rate_text(result):
    if result is None:
        return "failed"
    return f"{result['rate'] / MIB:.1f}"


def size_text(result):
    if result is None or result.get("compressed") is None:
        return "-"
    return f"{int(result['compressed']):,}"


def markdown(documents, then_documents=()):
    results, inputs = load_results(documents)
    if not inputs:
        raise SystemExit("summarize.py: no torvik_bench results in the input")

    lines = []
    if len(documents) > 1:
        lines += [f"Medians over {len(documents)} runs.", ""]
    context = documents[0].get("context", {})
    if context:
        about = [context.get("date", ""), f"{context.get('num_cpus', '?')} CPUs"]
        if context.get("mhz_per_cpu"):
            about.append(f"{context['mhz_per_cpu']} MHz")
        if context.get("cpu_scaling_enabled"):
            about.append("CPU frequency scaling on: figures may be noisy")
        lines += ["Run: " + ", ".join(part for part in about if part), ""]

    header = ["input", "bytes"] + [f"{title} MiB/s" for _, title in CODECS] + [
        title for _, title in SIZE_COLUMNS
    ]
    lines.append("| " + " | ".join(header) + " |")
    lines.append("|" + "|".join(["---"] + ["---:"] * (len(header) - 1)) + "|")
    for input_name in inputs:
        size = input_bytes(input_name)
        row = [input_name, f"{size:,}" if size else "?"]
        row += [rate_text(results.get((codec, input_name))) if (codec, input_name) in results
                else "-" for codec, _ in CODECS]
        row += [size_text(results.get((codec, input_name))) for codec, _ in SIZE_COLUMNS]
        lines.append("| " + " | ".join(row) + " |")

    lines.append("")
    ordinary = [name for name in inputs if not is_run_kind(name)]
    subsets = (("", inputs), (WITHOUT_RUNS_TITLE, ordinary), (SMALL_TITLE, [name for name in ordinary if is_small(name)]))
    for ours, theirs, title in COMPARISONS:
        for subset, chosen in subsets:
            pairs = [
                (results[(ours, name)]["rate"], results[(theirs, name)]["rate"])
                for name in chosen
                if results.get((ours, name)) and results.get((theirs, name))
            ]
            if not pairs:
                lines.append(f"- {title}{subset}: no inputs with both")
                continue
            ours_mean = geomean([pair[0] for pair in pairs])
            theirs_mean = geomean([pair[1] for pair in pairs])
            lines.append(
                f"- {title}{subset}: geometric mean {ours_mean / MIB:.1f} vs {theirs_mean / MIB:.1f} MiB/s, "
                f"ratio {ours_mean / theirs_mean:.2f} over {len(pairs)} inputs"
            )
    lines += smallest_table(results, inputs)
    if then_documents:
        lines += then_table(results, inputs, load_results(then_documents)[0])
    return "\n".join(lines) + "\n"


def then_table(results, inputs, then):
    """torvik's encoder and decoder against another build's, input by input."""
    codecs = [("torvik_encode", "encode"), ("torvik_encode_chunks", "encode, pieces in turn"),
              ("torvik_decode", "decode"), ("torvik_decode_memory", "decode in memory")]
    header = ["input"]
    for _, title in codecs:
        header += [f"{title} then MiB/s", f"{title} now MiB/s", "now / then"]
    lines = ["", "| " + " | ".join(header) + " |", "|" + "|".join(["---"] + ["---:"] * (len(header) - 1)) + "|"]
    ratios = {codec: {} for codec, _ in codecs}
    for name in inputs:
        row = [name]
        for codec, _ in codecs:
            now, before = results.get((codec, name)), then.get((codec, name))
            if not now or not before:
                row += ["-", "-", "-"]
                continue
            ratios[codec][name] = now["rate"] / before["rate"]
            row += [f"{before['rate'] / MIB:.1f}", f"{now['rate'] / MIB:.1f}", f"{ratios[codec][name]:.2f}"]
        lines.append("| " + " | ".join(row) + " |")
    lines.append("")
    ordinary = [name for name in inputs if not is_run_kind(name)]
    subsets = (("", inputs), (WITHOUT_RUNS_TITLE, ordinary), (SMALL_TITLE, [name for name in ordinary if is_small(name)]))
    for codec, title in codecs:
        for subset, chosen in subsets:
            values = [ratios[codec][name] for name in chosen if name in ratios[codec]]
            if values:
                lines.append(f"- {title}, now against then{subset}: geometric mean {geomean(values):.2f} over {len(values)} inputs")
    return lines


def smallest_table(results, inputs):
    """The smallest stream against the default one, by input; nothing when not measured."""
    rows = [
        (name, results[("torvik_encode", name)], results[("torvik_smallest", name)])
        for name in inputs
        if results.get(("torvik_encode", name)) and results.get(("torvik_smallest", name))
    ]
    if not rows:
        return []
    lines = [
        "",
        "| input | default bytes | smallest bytes | smaller by | smallest MiB/s | its time / default's |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    savings = []
    times = []
    for name, default, smallest in rows:
        saving = 1 - smallest["compressed"] / default["compressed"]
        time_ratio = default["rate"] / smallest["rate"]
        savings.append(saving)
        times.append(time_ratio)
        lines.append(
            f"| {name} | {int(default['compressed']):,} | {int(smallest['compressed']):,} | {saving * 100:.2f} % "
            f"| {smallest['rate'] / MIB:.1f} | {time_ratio:.2f} |"
        )
    lines += [
        "",
        f"- smallest stream: {statistics.mean(savings) * 100:.2f} % smaller on average, at most "
        f"{max(savings) * 100:.2f} %, over {len(rows)} inputs; its encoding takes {geomean(times):.2f} times "
        "the default's (geometric mean)",
    ]
    return lines


def read_documents(names):
    documents = []
    for name in names:
        if name == "-":
            documents.append(json.load(sys.stdin))
        else:
            with open(name, encoding="utf-8") as file:
                documents.append(json.load(file))
    return documents


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", nargs="*", default=["-"],
                        help="torvik_bench --benchmark_format=json output, one file per run ('-' for standard input)")
    parser.add_argument("--then", nargs="+", default=[], metavar="JSON",
                        help="runs of another build, to set beside these")
    arguments = parser.parse_args()
    sys.stdout.write(markdown(read_documents(arguments.json), read_documents(arguments.then)))


if __name__ == "__main__":
    main()
