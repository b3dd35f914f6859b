"""The package as a Python user meets it before any call: its version and
metadata, the names it offers, the help that it shows, and an install from
the package's folder in the sources, which has no library and is refused
with the commands that make the wheel."""

import importlib.metadata
import pydoc
import re
import shutil
import subprocess
import sys

import pytest

import torvik
from conftest import SOURCE_ROOT


def project_version():
    return re.search(r"^project\(torvik VERSION ([0-9.]+)", (SOURCE_ROOT / "CMakeLists.txt").read_text(),
                     re.MULTILINE).group(1)


def test_the_version_is_the_projects_and_the_distributions():
    assert torvik.__version__ == project_version()
    assert torvik.__version__ == importlib.metadata.version("torvik")


def test_the_metadata_describes_the_package():
    metadata = importlib.metadata.metadata("torvik")
    assert "NOLT" in metadata["Summary"]
    # The long description is the package's docstring, which help(torvik)
    # shows as well.
    assert metadata.get_payload().strip() == torvik.__doc__.strip()


def test_dir_shows_what_the_package_offers_and_nothing_it_uses():
    offered = [name for name in dir(torvik) if not name.startswith("__")]
    assert offered == sorted(torvik.__all__)
    for name in torvik.__all__:
        assert getattr(torvik, name) is not None
    assert "__version__" in dir(torvik)
    for used in ("ctypes", "enum", "operator", "TYPE_CHECKING", "_library", "_lib"):
        assert used not in dir(torvik)


def test_the_input_limit_is_a_constant_that_pack_keeps():
    assert torvik.MAX_PACK_INPUT_SIZE == 65536
    assert len(torvik.unpack(torvik.pack(bytes(torvik.MAX_PACK_INPUT_SIZE)))) == torvik.MAX_PACK_INPUT_SIZE
    with pytest.raises(torvik.InputTooLargeError):
        torvik.pack(bytes(torvik.MAX_PACK_INPUT_SIZE + 1))


@pytest.mark.parametrize("kind", [torvik.Mode, torvik.Form])
def test_help_explains_every_member(kind):
    shown = pydoc.render_doc(kind, renderer=pydoc.plaintext)
    for member in kind:
        # A line of the class's own text that starts with the member's name
        # and goes on to say what it is.
        assert re.search(rf"^ \|  {member.name} +[A-Z][a-z]+ ", shown, re.MULTILINE), member


def test_the_default_id_says_what_it_is():
    shown = pydoc.render_doc(torvik.unpack, renderer=pydoc.plaintext)
    assert "file_id: 'int | _FromHeader' = torvik.HEADER_ID)" in shown
    assert "by default the ID that the NOLT header records" in shown
    assert repr(torvik.HEADER_ID) == "torvik.HEADER_ID"


def without_library(tmp_path):
    """The package's folder of the sources, copied, as a user would give it
    to pip."""
    copy = tmp_path / "python"
    shutil.copytree(SOURCE_ROOT / "python", copy, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    return copy


@pytest.mark.parametrize("command", [
    ["-m", "pip", "install", "--no-index", "--no-deps", "--no-build-isolation", "--target", "{target}", "{folder}"],
    ["-m", "pip", "wheel", "--no-index", "--no-deps", "--no-build-isolation", "--wheel-dir", "{target}", "{folder}"],
], ids=["pip install", "pip wheel"])
def test_the_package_folder_without_a_library_is_refused(tmp_path, command):
    folder, target = without_library(tmp_path), tmp_path / "target"
    run = subprocess.run([sys.executable, *(part.format(folder=folder, target=target) for part in command)],
                         capture_output=True, text=True)
    assert run.returncode != 0
    said = run.stdout + run.stderr
    assert f"torvik: {folder} holds the package's Python files without libtorvik" in said
    # The commands are those that the documentation gives, as it gives them.
    commands = re.findall(r"^ *((?:cmake|pip) .+)$", said, re.MULTILINE)
    assert len(commands) == 3, said
    documented = "\n".join(page.read_text() for page in [SOURCE_ROOT / "README.md",
                                                          *sorted(SOURCE_ROOT.glob("docs/*.md"))])
    for line in commands:
        assert line in documented, line
    assert not target.exists() or not any(target.rglob("*.py"))
