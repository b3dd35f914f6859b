#!/usr/bin/env python3
"""The README's example runner on READMEs of its own: every way of running
an example does run it and passes what passes, and every fault, in an
example or in its marker, fails the run, so that CI cannot pass a README
whose examples were never run.

    run_examples_test.py SOURCES TOOL_DIR
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCES = None   # the source tree, for the runner and its fixtures
TOOL_DIR = None  # where the built torvik is


def run(readme_text, pages=None):
    """Runs the runner on a README of this text, with pages of docs/ beside
    it (their texts by name); its exit status and all it printed."""
    with tempfile.TemporaryDirectory() as folder:
        readme = os.path.join(folder, "README.md")
        with open(readme, "w", encoding="utf-8") as stream:
            stream.write(textwrap.dedent(readme_text))
        for name, text in (pages or {}).items():
            os.makedirs(os.path.join(folder, "docs"), exist_ok=True)
            with open(os.path.join(folder, "docs", name), "w", encoding="utf-8") as stream:
                stream.write(textwrap.dedent(text))
        result = subprocess.run(
            [sys.executable, os.path.join(SOURCES, "tests", "readme", "run_examples.py"), "--readme", readme,
             "--sources", SOURCES, "--tool-dir", TOOL_DIR],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        return result.returncode, result.stdout.decode("utf-8", "replace")


class Runner(unittest.TestCase):

    def test_every_way_of_running_an_example(self):
        status, output = run("""\
            # Sample

            Text in a fence without a language is no example:

            ```
            torvik [-q] SWITCH[ID] INPUT OUTPUT
            ```

            <!-- example: run; files: data.bin map.frb -->
            ```sh
            torvik -q f data.bin data.nlt
            torvik -q e map.frb map.nlt
            torvik -q d map.nlt map.out
            cmp map.frb map.out
            torvik t data.nlt
            ```

            <!-- example: run; first: echo made > first.txt -->
            ```sh
            grep -qx made first.txt
            test "$(cd /opt/torvik && pwd -P)" = "$(cd "$TORVIK_README_PREFIX" && pwd -P)"
            ```

            <!-- example: run: make check; files: font.bin -->
            ```make
            font.nlt: font.bin
            \ttorvik -q f $< $@

            check: font.nlt
            \ttorvik -q t font.nlt
            ```

            <!-- example: run -->
            ```python
            import os
            assert os.path.isdir("/opt/torvik".replace("/opt/torvik", os.environ["TORVIK_README_PREFIX"]))
            ```

            <!-- example: syntax: it needs root -->
            ```sh
            sudo rm -rf /definitely/not/run
            ```

            <!-- example: shown: a Windows command prompt -->
            ```bat
            del /q nothing
            ```

            A program that a later example takes by its name:

            <!-- example: run; keep: greet.sh -->
            ```sh
            echo kept
            ```

            <!-- example: run; files: greet.sh sub/data.bin -->
            ```sh
            test "$(sh greet.sh)" = kept
            test -s sub/data.bin
            ```
            """)
        self.assertEqual(status, 0, output)
        self.assertIn("run_examples: 6 run, 1 checked only, 1 shown only", output)

    def test_the_pages_of_docs_run_after_the_readme_in_the_order_of_its_links(self):
        # Each page appends its name to a log kept in the example prefix,
        # which every example shares: the log shows which ran, and in what
        # order; a file kept on one page is at hand on the next.
        log = "<!-- example: run -->\n```sh\necho {0} >> /opt/torvik/order\n```\n"
        status, output = run(
            "# Sample\n\n" + log.format("readme") + "Read on: [second](docs/second.md), [first](docs/first.md), "
            "and [second again](docs/second.md#a-section).\n\n"
            "<!-- example: run -->\n```sh\ntest \"$(cat /opt/torvik/order)\" = readme\n```\n",
            {"first.md": "# First\n\n" + log.format("first")
                         + "<!-- example: run -->\n```sh\ntest \"$(tr '\\n' ' ' < /opt/torvik/order)\" = "
                         "'readme second first '\n```\n",
             "second.md": "# Second\n\n" + log.format("second")
                          + "<!-- example: run; keep: said.sh -->\n```sh\necho said\n```\n"
                          "<!-- example: run; files: said.sh -->\n```sh\ntest \"$(sh said.sh)\" = said\n```\n"})
        self.assertEqual(status, 0, output)
        self.assertIn("run_examples: 7 run, 0 checked only, 0 shown only", output)
        self.assertIn('docs/first.md:4 (sh, in "First")', output)

    def test_each_fault_of_a_page_fails_the_run(self):
        link = "# Sample\n\nSee [the page](docs/page.md).\n"
        cases = {
            "an example of a page that fails": (link, {"page.md": "<!-- example: run -->\n```sh\nfalse\n```\n"},
                                                "docs/page.md:2 (sh, in \"(the top)\") failed"),
            "an example of a page without a marker": (link, {"page.md": "# Page\n\n```sh\ntrue\n```\n"},
                                                      "docs/page.md:3 (sh, in \"Page\"): no marker says how"),
            "a page that no link leads to": (link, {"page.md": "# Page\n", "lost.md": "# Lost\n"},
                                             "docs/lost.md: no link of the README leads to this page"),
            "a link to no page": (link + "And [gone](docs/gone.md).\n", {"page.md": "# Page\n"},
                                  "its link to docs/gone.md leads to no page"),
        }
        for what, (readme, pages, message) in cases.items():
            with self.subTest(what):
                status, output = run(readme, pages)
                self.assertEqual(status, 1, output)
                self.assertIn(message, output)

    def test_each_fault_fails_the_run(self):
        cases = {
            "an example that fails": ("<!-- example: run -->\n```sh\nfalse\n```\n", "failed"),
            "a later line that fails": ("<!-- example: run -->\n```sh\ntrue\nfalse\ntrue\n```\n", "failed"),
            "a file it needs, not made": ("<!-- example: run -->\n```sh\ncmp data.bin data.bin\n```\n", "failed"),
            "an example without a marker": ("```sh\ntrue\n```\n", "no marker says how"),
            "one without a marker in any section": ("## Benchmark\n\n```sh\ntrue\n```\n", "no marker says how"),
            "a file kept by a later example": ("<!-- example: run; files: late.sh -->\n```sh\ngrep -q said late.sh\n```\n"
                                               "<!-- example: run; keep: late.sh -->\n```sh\necho said\n```\n",
                                               "failed"),
            "a keep of two names": ("<!-- example: run; keep: a.sh b.sh -->\n```sh\ntrue\n```\n", "no such clause"),
            "a marker not right above": ("<!-- example: run -->\n\n```sh\ntrue\n```\n", "no marker says how"),
            "a language with no runner": ("<!-- example: run -->\n```go\npackage main\n```\n", "no way to run"),
            "a syntax error": ("<!-- example: syntax: needs root -->\n```sh\nif then fi\n```\n", "failed"),
            "syntax without a reason": ("<!-- example: syntax -->\n```sh\ntrue\n```\n", "says why"),
            "shown without a reason": ("<!-- example: shown -->\n```bat\ndir\n```\n", "says why"),
            "a clause of no meaning": ("<!-- example: run; quickly -->\n```sh\ntrue\n```\n", "no such clause"),
            "a marker that claims to be none": ("<!-- example: unmarked -->\n```sh\ntrue\n```\n",
                                                "no such clause"),
            "a marker of no kind": ("<!-- example: files: a.bin -->\n```sh\ntrue\n```\n",
                                    "neither run, syntax nor shown"),
            "a bat example run": ("<!-- example: run -->\n```bat\ndir\n```\n", "can only be shown"),
            "a CMake example only checked": ("<!-- example: syntax: why -->\n```cmake\nproject(x)\n```\n",
                                             "run it"),
            "a Python example that raises": ("<!-- example: run -->\n```python\nraise SystemExit(3)\n```\n", "failed"),
            "Python that does not parse": ("<!-- example: syntax: why -->\n```python\ndef (:\n```\n", "failed"),
            "a make target that fails": ("<!-- example: run: make all -->\n```make\nall:\n\tfalse\n```\n", "failed"),
            "a code block that never ends": ("<!-- example: run -->\n```sh\ntrue\n", "never ends"),
        }
        for what, (text, message) in cases.items():
            with self.subTest(what):
                status, output = run("# A section\n\n" + text)
                self.assertEqual(status, 1, output)
                self.assertIn(message, output)


if __name__ == "__main__":
    SOURCES, TOOL_DIR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
