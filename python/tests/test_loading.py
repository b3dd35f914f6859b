"""The package finds the library beside itself first, as a wheel carries it,
and else the system's by its plain name; when neither loads, the error
names every place that it tried. Importing it stays cheap: nothing slow is
imported unless the plain names fail."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import torvik

PACKAGE = pathlib.Path(torvik.__file__).parent
ELF_ONLY = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="LD_LIBRARY_PATH is the ELF loader's")


def python(code, path, **environment):
    """Runs code in a fresh interpreter that finds packages in path first;
    its completed process."""
    env = {key: value for key, value in os.environ.items() if key not in ("LD_LIBRARY_PATH", "PYTHONPATH")}
    env.update(PYTHONPATH=str(path), **environment)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)


def package_without_libraries(tmp_path):
    """A copy of the package's Python files alone, as a system's package of
    it installs them, without a library beside them."""
    copy = tmp_path / "site" / "torvik"
    copy.mkdir(parents=True)
    for path in PACKAGE.iterdir():
        if path.suffix == ".py" or path.name == "py.typed":
            shutil.copy(path, copy / path.name)
    return copy.parent


def test_a_library_beside_the_package_is_the_one_loaded():
    beside = [path for path in PACKAGE.iterdir() if path.name.startswith(("libtorvik.", "torvik.dll"))]
    if not beside:
        pytest.skip("this package has no library beside it")
    assert pathlib.Path(torvik._library.library._name) == beside[0]


@ELF_ONLY
def test_without_one_beside_it_the_package_loads_the_systems(tmp_path):
    site = package_without_libraries(tmp_path)
    folder = pathlib.Path(torvik._library.library._name).parent
    run = python("import torvik; print(torvik._library.library._name, torvik.version())", site,
                 LD_LIBRARY_PATH=str(folder))
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["libtorvik.so.1", torvik.version()]


@ELF_ONLY
def test_when_nothing_loads_the_error_names_every_place_tried(tmp_path):
    site = package_without_libraries(tmp_path)
    run = python("import torvik", site)
    if run.returncode == 0:
        pytest.skip("the system has a libtorvik.so.1 of its own")
    lines = run.stderr.strip().splitlines()
    assert lines[-4] == "ImportError: torvik: libtorvik cannot be loaded. Tried, in order:"
    assert lines[-3] == f"  {site / 'torvik' / 'libtorvik.so.1'}: no such file"
    assert lines[-2].startswith("  libtorvik.so.1 where the system's loader looks: ")
    assert lines[-1].startswith("  ctypes.util.find_library('torvik'): ")


@ELF_ONLY
def test_a_library_of_another_release_is_refused(tmp_path):
    site = package_without_libraries(tmp_path)
    # Any shared library that lacks the calls stands for one too old.
    impostor = site / "torvik" / "libtorvik.so.1"
    shutil.copy(pathlib.Path(torvik._library.library._name).parent / "libtorvik_lzss.so.1", impostor)
    run = python("import torvik", site)
    assert run.returncode != 0
    assert f"{impostor}: it lacks a call of libtorvik 1.2" in run.stderr


def test_import_torvik_imports_nothing_slow():
    run = python("import sys, torvik; print(sorted(m for m in ('ctypes.util', 'typing', 'dataclasses', 'subprocess')"
                 " if m in sys.modules))", PACKAGE.parent)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "[]"
