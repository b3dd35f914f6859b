#!/usr/bin/env python3
"""Runs the examples of README.md and of its pages in docs/ as a reader
would: in order, as written.

The pages are read after the README, in the order in which the README
links to them. A page of docs/ that no link of the README leads to fails
the run, as does a link to a page that is not there: a reader could not
find the one, nor read the other.

An example is a fenced code block whose fence names its language: sh, make,
cmake, c, cpp, python or bat. A fence without a language holds text, such as
the synopsis of the command line, and is no example. The line before each
example is a marker, an HTML comment that a rendered README does not show,
saying how the example is run:

    <!-- example: run -->
    <!-- example: run: make check; files: title.frb map.frb font.bin -->
    <!-- example: run; in the sources -->
    <!-- example: syntax: it installs Debian packages, which needs root -->
    <!-- example: shown: a Windows command prompt -->

The marker is clauses separated by semicolons, which no clause holds:

    run            the example is run, by the command of its language:
                     sh      sh -e example.sh
                     make    make, with the example as Makefile
                     cmake   cmake -S . -B build && cmake --build build, with
                             the example as CMakeLists.txt
                     c       compiled as C11 (cc -c); with `with:` sources,
                             linked with them and the libraries (pkg-config
                             --static) and run
                     cpp     the same as C++20 (c++, pkg-config)
                     python  example.py, by the Python that runs this script
    run: COMMAND   the example is run by COMMAND instead, a shell command
    syntax: WHY    the example needs what CI does not have, which WHY says:
                   it is only checked (sh -n, make -n, Python's
                   py_compile, the compiler's -fsyntax-only; CMake has no
                   such check, and a cmake example is run)
    shown: WHY     not even checked, as nothing here can (bat)
    in the sources it runs in the source tree, as the build commands do;
                   any other example runs in a fresh temporary folder
    files: NAME... files made in that folder first, in folders of their own
                   where the name has them: an earlier example kept under
                   that name, else a file of that name in tests/readme/ if
                   there is one, else an FRBM file for a name ending in
                   .frb, else a few KiB of data
    keep: NAME     the example's text is kept under NAME, for the files:
                   of the examples after it (a program, say, that a later
                   example compiles by its name)
    first: COMMAND a shell command run first, in the same shell
    with: PATH...  c and cpp: files of tests/readme/ compiled with the
                   example; a header among them is included before its
                   first line, so that a fragment can use what it assumes

Every example runs as a reader who followed the README so far: the tool
that the README's build commands made (build/torvik) first on PATH, and
/opt/torvik, the README's example prefix, standing for a temporary folder,
named as PKG_CONFIG_PATH (its lib/pkgconfig) and CMAKE_PREFIX_PATH, as the
README tells its readers to name it. TORVIK_SOURCES names the source tree,
for commands in markers.

An example without a marker fails the run. Marking one is one line above
it.

    run_examples.py [--readme FILE] [--sources DIR] [--tool-dir DIR]

Exit status 0 when every example passed, 1 when one failed.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

EXAMPLE_PREFIX = "/opt/torvik"
LANGUAGES = {"sh", "make", "cmake", "c", "cpp", "python", "bat"}
FILE_NAMES = {
    "sh": "example.sh",
    "make": "Makefile",
    "cmake": "CMakeLists.txt",
    "c": "example.c",
    "cpp": "example.cpp",
    "python": "example.py",
    "bat": "example.bat",
}
MARKER = re.compile(r"^<!-- example: (.*) -->$")
FENCE = re.compile(r"^```(\S*)\s*$")


class ReadmeError(Exception):
    """A fault in the README itself: an example without a marker, or a
    marker that says nothing sensible."""


class Example:
    """One example, where it stands, and what its marker says."""

    def __init__(self, page, line, section, language, text, marker):
        self.page = page          # the page it stands on, as README.md or docs/NAME.md
        self.line = line          # the page's line number of its opening fence
        self.section = section    # the heading it stands under
        self.language = language
        self.text = text
        self.how = None           # "run", "syntax" or "shown"
        self.command = None       # run: COMMAND
        self.reason = None        # syntax: or shown: WHY
        self.in_sources = False
        self.files = []
        self.first = None
        self.with_files = []
        self.keep = None          # keep: NAME
        self.parse(marker)

    def where(self):
        return f"{self.page}:{self.line} ({self.language}, in \"{self.section}\")"

    def parse(self, marker):
        for clause in (part.strip() for part in marker.split(";")):
            name, _, value = clause.partition(":")
            name, value = name.strip(), value.strip()
            if name == "run" and self.how is None:
                self.how, self.command = "run", value or None
            elif name in ("syntax", "shown") and self.how is None:
                if not value:
                    raise ReadmeError(f"{self.where()}: '{name}' says why the example is not run")
                self.how, self.reason = name, value
            elif clause == "in the sources":
                self.in_sources = True
            elif name == "files" and value:
                self.files = value.split()
            elif name == "first" and value:
                self.first = value
            elif name == "with" and value:
                self.with_files = value.split()
            elif name == "keep" and value and len(value.split()) == 1:
                self.keep = value
            else:
                raise ReadmeError(f"{self.where()}: no such clause in its marker: {clause!r}")
        if self.how is None:
            raise ReadmeError(f"{self.where()}: its marker says neither run, syntax nor shown")
        if self.language == "bat" and self.how != "shown":
            raise ReadmeError(f"{self.where()}: a bat example can only be shown here")
        if self.language == "cmake" and self.how == "syntax":
            raise ReadmeError(f"{self.where()}: CMake checks a project only by configuring it: run it")
        if self.with_files and self.language not in ("c", "cpp"):
            raise ReadmeError(f"{self.where()}: 'with' is for c and cpp examples")


DOCS_LINK = re.compile(r"\]\((docs/[^)#\s]+\.md)(?:#[^)\s]*)?\)")


def pages(readme):
    """The README and then its pages in docs/, in the order of the README's
    first link to each, every one as (its path, the name it is shown by)."""
    folder = os.path.dirname(os.path.abspath(readme))
    with open(readme, encoding="utf-8") as stream:
        linked = list(dict.fromkeys(DOCS_LINK.findall(stream.read())))
    for name in linked:
        if not os.path.isfile(os.path.join(folder, name)):
            raise ReadmeError(f"README.md: its link to {name} leads to no page")
    docs = os.path.join(folder, "docs")
    present = sorted(f"docs/{name}" for name in os.listdir(docs) if name.endswith(".md")) if os.path.isdir(docs) else []
    for name in present:
        if name not in linked:
            raise ReadmeError(f"{name}: no link of the README leads to this page")
    return [(os.path.abspath(readme), "README.md")] + [(os.path.join(folder, name), name) for name in linked]


def read_examples(path, page="README.md"):
    """The examples of one page, in order, each with its marker."""
    examples = []
    section = "(the top)"
    marker = None
    with open(path, encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    index = 0
    while index < len(lines):
        line = lines[index]
        if line.startswith("#"):
            section = line.lstrip("#").strip()
        fence = FENCE.match(line)
        if fence:
            start = index + 1
            end = start
            while end < len(lines) and lines[end] != "```":
                end += 1
            if end == len(lines):
                raise ReadmeError(f"{page}:{start}: a code block that never ends")
            language = fence.group(1)
            text = "\n".join(lines[start:end]) + "\n"
            if language:
                if language not in LANGUAGES:
                    raise ReadmeError(f"{page}:{start}: no way to run an example in {language!r}")
                if marker is None:
                    raise ReadmeError(f"{page}:{start} ({language}, in \"{section}\"): no marker says "
                                      "how the example is run")
                examples.append(Example(page, start, section, language, text, marker))
            marker = None
            index = end + 1
            continue
        found = MARKER.match(line)
        marker = found.group(1) if found else None
        index += 1
    return examples


def frbm_file(payload):
    """An FRBM file of the payload: "FR" "BM", its length in 16-byte units,
    ID 0 and an empty descriptor, so that compressing and expanding it gives
    it back."""
    paragraphs = (48 + len(payload) + 15) // 16
    return b"FRBM" + paragraphs.to_bytes(2, "little") + bytes(42) + payload


def make_files(example, folder, fixtures, data, kept):
    """The files that the example's marker names, made in its folder; kept
    holds the texts of the earlier examples kept by name."""
    for name in example.files:
        fixture = os.path.join(fixtures, name)
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if name in kept:
            with open(target, "w", encoding="utf-8") as stream:
                stream.write(kept[name])
        elif os.path.isfile(fixture):
            shutil.copyfile(fixture, target)
        else:
            with open(target, "wb") as stream:
                stream.write(frbm_file(data) if name.endswith(".frb") else data)


def check_command(example, name, sources_of):
    """The command that only checks the example, written as `name`."""
    if example.language == "sh":
        return f"sh -n {name}"
    if example.language == "make":
        return f"make -n -f {name} >/dev/null"
    if example.language == "python":
        return f"{shlex.quote(sys.executable)} -m py_compile {name}"
    flags = "pkg-config --cflags torvik"
    compiler = "cc -std=c11" if example.language == "c" else "c++ -std=c++20"
    return f"{compiler} -fsyntax-only {sources_of(True)} {name} $({flags})"


def run_command(example, name, sources_of):
    """The command that runs the example, written as `name`."""
    if example.command:
        return example.command
    if example.language == "sh":
        return f"sh -e {name}"
    if example.language == "make":
        return "make"
    if example.language == "cmake":
        return "cmake -S . -B build && cmake --build build"
    if example.language == "python":
        return f"{shlex.quote(sys.executable)} {name}"
    if example.language == "c":
        compiler, libraries = "cc -std=c11", "pkg-config --cflags --libs --static torvik"
    else:
        compiler, libraries = "c++ -std=c++20", "pkg-config --cflags --libs torvik"
    if not example.with_files:
        return f"{compiler} -c {name} $(pkg-config --cflags torvik)"
    return f"{compiler} -o example {sources_of(True)} {name} {sources_of(False)} $({libraries}) && ./example"


def run_example(example, sources, fixtures, environment, data, kept):
    """Runs or checks one example, its output going where this script's
    goes; whether it passed."""
    if example.how == "shown":
        return True
    folder = tempfile.mkdtemp(prefix="readme-example-")
    try:
        text = example.text.replace(EXAMPLE_PREFIX, environment["TORVIK_README_PREFIX"])
        name = os.path.join(folder, FILE_NAMES[example.language])
        with open(name, "w", encoding="utf-8") as stream:
            stream.write(text)
        make_files(example, folder, fixtures, data, kept)

        def sources_of(headers):
            # Headers are included before the example's first line.
            paths = [os.path.join(fixtures, path) for path in example.with_files]
            if headers:
                return " ".join(f"-include {shlex.quote(path)}" for path in paths if path.endswith((".h", ".hpp")))
            return " ".join(shlex.quote(path) for path in paths if not path.endswith((".h", ".hpp")))

        if example.how == "syntax":
            command = check_command(example, shlex.quote(name), sources_of)
        else:
            command = run_command(example, shlex.quote(name), sources_of)
        script = ["set -e"]
        if example.first:
            script.append(example.first)
        script.append(command)
        script = "\n".join(script).replace(EXAMPLE_PREFIX, environment["TORVIK_README_PREFIX"])
        result = subprocess.run(["sh", "-c", script], cwd=sources if example.in_sources else folder, env=environment,
                                check=False)
        return result.returncode == 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_sources = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description="Runs the examples of README.md and docs/ as written.")
    parser.add_argument("--readme", help="the README to read, its pages in docs/ beside it (README.md of the sources)")
    parser.add_argument("--sources", default=default_sources, help="the source tree")
    parser.add_argument("--tool-dir", help="where the built torvik is (SOURCES/build)")
    arguments = parser.parse_args()
    sources = os.path.abspath(arguments.sources)
    readme = arguments.readme or os.path.join(sources, "README.md")
    tool_dir = os.path.abspath(arguments.tool_dir or os.path.join(sources, "build"))

    try:
        examples = [example for path, page in pages(readme) for example in read_examples(path, page)]
    except ReadmeError as error:
        print(f"run_examples: {error}", file=sys.stderr)
        return 1
    with open(os.path.join(sources, "README.md"), "rb") as stream:
        data = stream.read(5000)

    prefix = tempfile.mkdtemp(prefix="readme-prefix-")
    environment = dict(os.environ)
    environment.update({
        "PATH": tool_dir + os.pathsep + environment.get("PATH", ""),
        "TORVIK_SOURCES": sources,
        "TORVIK_README_PREFIX": prefix,
        "PKG_CONFIG_PATH": os.path.join(prefix, "lib", "pkgconfig"),
        "CMAKE_PREFIX_PATH": prefix,
    })
    counts = {"run": 0, "syntax": 0, "shown": 0}
    kept = {}
    try:
        for example in examples:
            what = {"run": "run", "syntax": f"checked only: {example.reason}",
                    "shown": f"shown only: {example.reason}"}[example.how]
            print(f"== {example.where()}: {what}", flush=True)
            if not run_example(example, sources, os.path.join(sources, "tests", "readme"), environment, data,
                               kept):
                print(f"run_examples: {example.where()} failed", file=sys.stderr)
                return 1
            counts[example.how] += 1
            if example.keep:
                kept[example.keep] = example.text
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    print(f"run_examples: {counts['run']} run, {counts['syntax']} checked only, {counts['shown']} shown only")
    return 0


if __name__ == "__main__":
    sys.exit(main())
