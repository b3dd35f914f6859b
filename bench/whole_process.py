#!/usr/bin/env python3
"""Time torvik and gzip as whole processes on the corpus's 64 KiB inputs (or 4 KiB ones).

Users meet the tool's speed one process per file, from a Makefile: start-up,
reading, coding, writing a real file and exiting all count. This script runs
both tools that way and prints how long torvik takes as a fraction of gzip:

    compress   torvik f IN OUT        against   gzip -9 -k -f IN
    expand     torvik d IN OUT        against   gzip -d -k -f IN.gz

Both write a real file in a temporary folder on the file system of the
folder given by --work (default: the system's temporary folder). The output
of the previous run is deleted, untimed, before each run, so that both tools
create their file afresh. With --replace it is left where it is instead, so
that every run replaces an existing output, as a build that runs again does
(gzip -f then removes the old file before it writes; torvik writes beside it
and renames its file over it). Standard output and standard error go to
/dev/null. Every program runs from a copy of its own in the temporary
folder, so that all start from files written alike.

The runs are interleaved: each round runs every command once, in an order
shuffled with a fixed seed, so that a slow moment of a shared machine falls
on all of them alike. For each command the median over the rounds is used,
of the wall time (from starting the process to having reaped it) and of the
processor time the process used (user and system, from wait4). The summary
is the geometric mean, over the inputs, of torvik's time divided by gzip's.
--tool may be given more than once, to compare builds of the tool in one
run, and --file adds files of one's own to the corpus, each timed on its
first 64 KiB (repeated from its start where it is shorter), as the
benchmark takes it. --size 4KiB times the corpus's 4 KiB inputs instead,
the size of most of this platform's assets, where starting and ending the
process weigh the most. --writer times, in the same rounds, a program that
only creates its output and writes 4 KiB to it (torvik_write_only from the
same build), the least that any process writing a file costs here.

Needs: Python 3.9 or later on Linux or another POSIX system (os.posix_spawn,
os.wait4), gzip on PATH, a built torvik, and torvik_write_corpus from a build
with -DTORVIK_BUILD_BENCHMARKS=ON, which writes the corpus's inputs as files:

    python3 bench/whole_process.py --tool build-bench/torvik \\
        --write-corpus build-bench/bench/torvik_write_corpus
"""

import argparse
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = ("64KiB", "4KiB")  # the input sizes of the corpus, as its file names give them


class Command:
    """One program run, with the file it writes, deleted before each run."""

    def __init__(self, argv, output, cwd, replace):
        self.argv = argv
        self.output = output
        self.cwd = cwd
        self.replace = replace  # the previous run's output stays, to be replaced
        self.wall = []  # seconds per run
        self.cpu = []  # seconds per run

    def run_once(self, devnull):
        output = os.path.join(self.cwd, self.output)
        if not self.replace and os.path.exists(output):
            os.unlink(output)
        os.chdir(self.cwd)
        start = time.perf_counter()
        pid = os.posix_spawn(
            self.argv[0],
            self.argv,
            os.environ,
            file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)],
        )
        _, status, usage = os.wait4(pid, 0)
        self.wall.append(time.perf_counter() - start)
        self.cpu.append(usage.ru_utime + usage.ru_stime)
        if os.waitstatus_to_exitcode(status) != 0 or not os.path.exists(output):
            sys.exit(f"{' '.join(self.argv)} failed in {self.cwd}")


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def copy_program(path, work, number):
    """A copy of the program at `path` in the temporary folder, which the
    runs start. All programs run from files written alike, by a copy, as an
    installation writes them: a linker's output, as a build folder holds
    it, took 3 to 4 more page faults to start here and ran up to a tenth
    longer than a copy of the same bytes."""
    folder = os.path.join(work, "programs", str(number))
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(path))
    shutil.copy2(path, copy)
    return copy


def prepare(kind, source, work, tools, gzip, replace):
    """The commands of one input, each in a folder of its own: for every
    torvik given (its name and the copy that runs), compress and expand, and
    the same for gzip."""
    with open(source, "rb") as original:
        expected = original.read()

    def folder(name):
        path = os.path.join(work, kind, name)
        os.makedirs(path)
        return path

    def check_expanded(path):
        with open(path, "rb") as back:
            if back.read() != expected:
                sys.exit(f"{kind}: expanding did not give the input back ({path})")

    commands = {}
    for number, (tool, program) in enumerate(tools):
        compressing = folder(f"torvik{number}_f")
        expanding = folder(f"torvik{number}_d")
        shutil.copyfile(source, os.path.join(compressing, "data"))
        # The compressed file that expansion starts from, made once; the
        # tool must give the input back.
        subprocess.run([program, "f", "data", "data.nlt"], cwd=compressing, check=True, stdout=subprocess.DEVNULL)
        shutil.move(os.path.join(compressing, "data.nlt"), os.path.join(expanding, "data.nlt"))
        subprocess.run([program, "d", "data.nlt", "data"], cwd=expanding, check=True, stdout=subprocess.DEVNULL)
        check_expanded(os.path.join(expanding, "data"))
        commands[(tool, "compress")] = Command([program, "f", "data", "data.nlt"], "data.nlt", compressing, replace)
        commands[(tool, "expand")] = Command([program, "d", "data.nlt", "data"], "data", expanding, replace)

    compressing = folder("gzip_f")
    expanding = folder("gzip_d")
    shutil.copyfile(source, os.path.join(compressing, "data"))
    subprocess.run([gzip, "-9", "-k", "data"], cwd=compressing, check=True)
    shutil.move(os.path.join(compressing, "data.gz"), os.path.join(expanding, "data.gz"))
    subprocess.run([gzip, "-d", "-k", "data.gz"], cwd=expanding, check=True)
    check_expanded(os.path.join(expanding, "data"))
    commands[("gzip", "compress")] = Command([gzip, "-9", "-k", "-f", "data"], "data.gz", compressing, replace)
    commands[("gzip", "expand")] = Command([gzip, "-d", "-k", "-f", "data.gz"], "data", expanding, replace)
    return commands


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", required=True, action="append",
                        help="a torvik executable; give it more than once to compare builds in one run")
    parser.add_argument("--write-corpus", required=True, help="the torvik_write_corpus executable")
    parser.add_argument("--gzip", default=shutil.which("gzip"), help="the gzip executable (default: from PATH)")
    parser.add_argument("--rounds", type=int, default=300, help="runs of every command (default 300)")
    parser.add_argument("--work", default=None, help="folder for the temporary files")
    parser.add_argument("--file", action="append", default=[],
                        help="a file to time beside the corpus, its first 64 KiB (or 4 KiB) as the benchmark"
                             " takes it; may be given more than once")
    parser.add_argument("--size", choices=SIZES, default=SIZES[0], help="the inputs to time (default 64KiB)")
    parser.add_argument("--replace", action="store_true",
                        help="leave each run's output in place, so that the next run replaces it")
    parser.add_argument("--writer", default=None,
                        help="torvik_write_only, timed in the same rounds as the floor of a process that writes")
    args = parser.parse_args()
    if not args.gzip:
        sys.exit("gzip not found on PATH")
    tools = [os.path.abspath(tool) for tool in args.tool]
    gzip = os.path.abspath(args.gzip)

    with tempfile.TemporaryDirectory(dir=args.work) as work:
        corpus = os.path.join(work, "corpus")
        subprocess.run([os.path.abspath(args.write_corpus), corpus] + [os.path.abspath(f) for f in args.file],
                       check=True)
        suffix = f"-{args.size}.bin"
        kinds = sorted(name[: -len(suffix)] for name in os.listdir(corpus) if name.endswith(suffix))
        programs = [(tool, copy_program(tool, work, number)) for number, tool in enumerate(tools)]
        gzip_program = copy_program(gzip, work, len(tools))
        commands = {kind: prepare(kind, os.path.join(corpus, kind + suffix), work, programs, gzip_program,
                                  args.replace)
                    for kind in kinds}

        everything = [command for kind in kinds for command in commands[kind].values()]
        writer = None
        if args.writer:
            writing = os.path.join(work, "writer")
            os.makedirs(writing)
            writer = Command([copy_program(os.path.abspath(args.writer), work, len(tools) + 1), "out"], "out", writing,
                             args.replace)
            everything.append(writer)
        shuffler = random.Random(1)
        with open(os.devnull, "wb") as devnull:
            for command in everything:  # warm the caches once, untimed
                command.run_once(devnull.fileno())
                command.wall.clear()
                command.cpu.clear()
            for _ in range(args.rounds):
                shuffler.shuffle(everything)
                for command in everything:
                    command.run_once(devnull.fileno())
            os.chdir(work)

    print(f"{args.rounds} interleaved runs of each command, medians in milliseconds (CPU: user + system)"
          + (", each replacing the output of the run before" if args.replace else ", each output made afresh"))
    if writer:
        print(f"writing 4 KiB alone: {statistics.median(writer.wall) * 1e3:.3f} ms"
              f" (CPU {statistics.median(writer.cpu) * 1e3:.3f})")
    for tool in tools:
        print()
        print(f"torvik: {tool}")
        print()
        print("| input | torvik f | gzip -9 | ratio | torvik d | gzip -d | ratio |"
              " torvik f CPU | gzip -9 CPU | ratio | torvik d CPU | gzip -d CPU | ratio |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        ratios = {}
        for kind in kinds:
            cells = []
            for measure in ("wall", "cpu"):
                for job in ("compress", "expand"):
                    ours = statistics.median(getattr(commands[kind][(tool, job)], measure))
                    theirs = statistics.median(getattr(commands[kind][("gzip", job)], measure))
                    ratios.setdefault(f"{job}, {measure} time", []).append(ours / theirs)
                    cells += [f"{ours * 1e3:.3f}", f"{theirs * 1e3:.3f}", f"{ours / theirs:.2f}"]
            print(f"| {kind}/{args.size} | " + " | ".join(cells) + " |")
        print()
        for key, values in ratios.items():
            print(f"- {key}: torvik / gzip, geometric mean {geometric_mean(values):.2f} over {len(values)} inputs")


if __name__ == "__main__":
    main()
