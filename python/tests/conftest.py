"""What the tests of the Python package share: the CMake build whose tool
they compare the package with, the source tree, and inputs.

    python -m pytest python/tests --build BUILD

BUILD is the CMake build folder: its torvik tool makes the files that the
package must make, byte for byte, and its generated headers complete
<torvik/torvik.h> for the C header's test. The package under test is the
one that `import torvik` finds, which is meant to be the installed wheel:
run from outside the source tree.
"""

import pathlib
import random
import subprocess
import sys

import pytest

import torvik

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[2]


def pytest_addoption(parser):
    parser.addoption("--build", required=True, type=pathlib.Path,
                     help="the CMake build folder, with the torvik tool and the generated headers")


def pytest_report_header(config):
    return [f"torvik package: {torvik.__file__}", f"libtorvik: {torvik._library.library._name} ({torvik.version()})"]


@pytest.fixture(scope="session")
def build(request):
    return request.config.getoption("--build").resolve()


@pytest.fixture(scope="session")
def tool(build):
    path = build / ("torvik.exe" if sys.platform == "win32" else "torvik")
    assert path.is_file(), f"no tool at {path}"
    return path


class Tool:
    """The torvik tool, run on files in a folder of their own."""

    def __init__(self, path, folder):
        self.path = path
        self.folder = folder

    def run(self, *arguments):
        return subprocess.run([str(self.path), *arguments], cwd=self.folder, capture_output=True)

    def convert(self, switch, data, *options):
        """The output file that `torvik [OPTIONS] SWITCH in.bin out.bin` makes
        of data, or None when the tool refuses it."""
        (self.folder / "in.bin").write_bytes(data)
        output = self.folder / "out.bin"
        output.unlink(missing_ok=True)
        run = self.run("-q", *options, switch, "in.bin", "out.bin")
        if run.returncode != 0:
            assert not output.exists()
            return None
        return output.read_bytes()


@pytest.fixture
def run_tool(tool, tmp_path):
    return Tool(tool, tmp_path)


def frbm_file(payload, file_id, descriptor=bytes(range(100, 140))):
    """An FRBM file that expansion with file_id rebuilds byte for byte: "FR"
    "BM", its own length in 16-byte units, the ID, a descriptor."""
    paragraphs = (48 + len(payload) + 15) // 16
    return b"FRBM" + paragraphs.to_bytes(2, "little") + file_id.to_bytes(2, "little") + descriptor + payload


def tiled(data, size):
    """data repeated from its start up to size bytes."""
    return (data * (size // len(data) + 1))[:size]


def corpus_inputs():
    """(name, bytes) of the corpus's held files at a small file's size and at
    the largest that the tool compresses, and of made data of the kinds
    that the corpus makes: zeros, random bytes, runs of one byte among
    tiles."""
    inputs = []
    for path in sorted((SOURCE_ROOT / "corpus" / "files").iterdir()):
        whole = path.read_bytes()
        inputs.append((f"{path.stem}/4KiB", whole[:4096]))
        inputs.append((f"{path.stem}/64KiB", tiled(whole, 65536)))
    rng = random.Random(22)
    inputs.append(("zeros/64KiB", bytes(65536)))
    inputs.append(("random/64KiB", bytes(rng.randrange(256) for _ in range(65536))))
    runs = b"".join(bytes([rng.randrange(4)]) * rng.randrange(1, 300) + bytes(rng.randrange(256) for _ in range(32))
                    for _ in range(300))
    inputs.append(("runs/64KiB", runs[:65536]))
    return inputs
