"""The Python examples of the package's page, docs/python.md, on the
installed wheel, each in an empty folder of its own, and the one that packs
a folder of assets doing what the page says of it: the tool's files, byte
for byte, made only where they are missing or out of date. The examples are
read as the README's own runner reads them (tests/readme/run_examples.py),
which runs each as written in the readme step; here they meet the wheel
under test, and what they make is examined."""

import os
import subprocess
import sys

import pytest

from conftest import SOURCE_ROOT, frbm_file

sys.path.insert(0, str(SOURCE_ROOT / "tests" / "readme"))
import run_examples  # noqa: E402  (found through the path above)


def python_examples():
    return [example.text for example in run_examples.read_examples(SOURCE_ROOT / "docs" / "python.md", "docs/python.md")
            if example.language == "python"]


EXAMPLES = python_examples()


def run_example(code, folder):
    return subprocess.run([sys.executable, "-c", code], cwd=folder, capture_output=True, text=True)


@pytest.mark.parametrize("number", range(len(EXAMPLES)))
def test_each_example_runs_in_an_empty_folder(number, tmp_path):
    run = run_example(EXAMPLES[number], tmp_path)
    assert run.returncode == 0, run.stderr


def test_the_folder_example_packs_as_a_makefile_would(run_tool, tmp_path):
    [example] = [code for code in EXAMPLES if '"assets"' in code]
    assets = tmp_path / "assets"
    assets.mkdir()
    sources = {"title.frb": frbm_file(b"title screen " * 100, 3), "font.bin": bytes(range(256)) * 8,
               "sound.bin": b"\x00\x01" * 999}
    for name, data in sources.items():
        (assets / name).write_bytes(data)
    run = run_example(example, tmp_path)
    assert run.returncode == 0, run.stderr
    assert sorted(path.name for path in (tmp_path / "nolt").iterdir()) == ["font.nlt", "sound.nlt", "title.nlt"]
    for name, switch in (("title.frb", "e3"), ("font.bin", "f20"), ("sound.bin", "f0")):
        made = (tmp_path / "nolt" / (name.split(".")[0] + ".nlt")).read_bytes()
        assert made == run_tool.convert(switch, sources[name]), name

    # Again: everything is up to date, and nothing is written. Then one
    # source newer than its file: that file alone is made again.
    assert run_example(example, tmp_path).stdout == ""
    later = (tmp_path / "nolt" / "font.nlt").stat().st_mtime + 10
    os.utime(assets / "font.bin", (later, later))
    run = run_example(example, tmp_path)
    assert run.stdout.splitlines() == [f"{os.path.join('assets', 'font.bin')} -> "
                                       f"{os.path.join('nolt', 'font.nlt')} ({len(run_tool.convert('f20', sources['font.bin']))} bytes)"]
