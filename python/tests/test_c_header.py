"""<torvik/torvik.h> as a binding generator takes it: preprocessed with the
system's headers left out, as pycparser's users do, it is plain enough for
cffi's cdef, and what cffi then reads from it is the C interface that the
package was written for: the same calls, statuses, modes and struct
layouts, and every number that the package spells again."""

import ctypes
import os
import pathlib
import re
import shutil
import subprocess

import pytest

import torvik
from conftest import SOURCE_ROOT, frbm_file

# Not skipped when missing: without it the package's copy of the header's
# numbers and layouts would go unchecked.
import cffi  # noqa: E402


@pytest.fixture(scope="module")
def header_text(build, tmp_path_factory):
    """torvik.h after the preprocessor, with empty stand-ins for the standard
    headers, whose types cdef knows already."""
    compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    assert compiler is not None, "no C compiler to preprocess with"
    stand_ins = tmp_path_factory.mktemp("stand_ins")
    for name in ("stddef.h", "stdint.h"):
        (stand_ins / name).write_text("")
    run = subprocess.run(
        [compiler, "-E", "-P", "-nostdinc", "-I", str(stand_ins), "-I", str(SOURCE_ROOT / "capi" / "include"),
         "-I", str(build / "include"), str(SOURCE_ROOT / "capi" / "include" / "torvik" / "torvik.h")],
        capture_output=True, text=True, check=True)
    return run.stdout


@pytest.fixture(scope="module")
def ffi(header_text):
    ffi = cffi.FFI()
    ffi.cdef(header_text)
    return ffi


@pytest.fixture(scope="module")
def lib(ffi):
    """The package's own library, as cffi opens it from the header."""
    return ffi.dlopen(str(pathlib.Path(torvik._library.library._name)))


def test_the_structs_are_laid_out_as_the_package_declares_them(ffi):
    for c_name, declared in (("torvik_header", torvik._library.Header),
                             ("torvik_expanded_sizes", torvik._library.ExpandedSizes)):
        assert ffi.sizeof(c_name) == ctypes.sizeof(declared), c_name
        c_fields = dict(ffi.typeof(c_name).fields)
        assert list(c_fields) == [field for field, _ in declared._fields_], c_name
        for field, field_type in declared._fields_:
            assert c_fields[field].offset == getattr(declared, field).offset, f"{c_name}.{field}"
            assert ffi.sizeof(c_fields[field].type) == ctypes.sizeof(field_type), f"{c_name}.{field}"


def test_the_calls_are_declared_as_the_package_declares_them(ffi, lib):
    scalars = (ctypes.c_int, ctypes.c_size_t, ctypes.c_uint16)
    for name, (result, arguments) in torvik._library._SIGNATURES.items():
        c_type = ffi.typeof(getattr(lib, name))
        assert len(c_type.args) == len(arguments), name
        for c_argument, argument in zip(c_type.args, arguments):
            if argument in scalars:
                assert ffi.sizeof(c_argument) == ctypes.sizeof(argument), name
            else:
                assert c_argument.kind == "pointer", name
        assert ffi.sizeof(c_type.result) == ctypes.sizeof(result), name


def test_the_modes_and_statuses_are_the_packages(lib, header_text):
    # The names of torvik_pack_mode: the modes, and the option that the
    # package passes for best=True.
    modes = {name[len("TORVIK_PACK_"):]: getattr(lib, name)
             for name in set(re.findall(r"\bTORVIK_PACK_[A-Z]+\b", header_text))}
    assert modes.pop("BEST") == torvik._library.PACK_BEST
    assert modes == {mode.name: mode.value for mode in torvik.Mode}
    forms = {name[len("TORVIK_FORM_"):]: getattr(lib, name)
             for name in set(re.findall(r"\bTORVIK_FORM_[A-Z]+\b", header_text))}
    assert forms == {form.name: form.value for form in torvik.Form}
    statuses = {name: getattr(lib, f"TORVIK_{name}") for name in dir(torvik._library)
                if name == "OK" or name.startswith("ERROR_")}
    assert statuses == {name: getattr(torvik._library, name) for name in statuses}


def test_every_number_of_the_package_is_the_headers(lib):
    # Each number that the package spells again, NAME in torvik/_library.py,
    # is TORVIK_NAME of the header: an enumerator, which cffi reads, or a
    # macro, which the preprocessor has gone through, read from the file.
    text = (SOURCE_ROOT / "capi" / "include" / "torvik" / "torvik.h").read_text()
    macros = {name: int(value) for name, value in re.findall(r"^#define (TORVIK_[A-Z_]+) +([0-9]+)$", text,
                                                             re.MULTILINE)}
    numbers = {name: value for name, value in vars(torvik._library).items()
               if name.isupper() and not name.startswith("_") and type(value) is int}
    assert {"OK", "ERROR_NOT_NOLT_FILE", "FRBM_HEADER_SIZE", "MAX_PACK_INPUT_SIZE", "FORM_LZBM"} <= set(numbers)
    for name, value in numbers.items():
        c_name = f"TORVIK_{name}"
        assert (getattr(lib, c_name) if hasattr(lib, c_name) else macros.get(c_name)) == value, name
    assert torvik.MAX_PACK_INPUT_SIZE == macros["TORVIK_MAX_PACK_INPUT_SIZE"]


def test_every_status_of_the_header_raises_what_a_caller_would_catch(lib, header_text):
    expected = {
        "TORVIK_ERROR_INPUT_TOO_LARGE": torvik.InputTooLargeError,
        "TORVIK_ERROR_NOT_FRBM_FILE": torvik.NotFrbmFileError,
        "TORVIK_ERROR_NOT_NOLT_FILE": torvik.NotNoltFileError,
        "TORVIK_ERROR_HEADER_CUT_SHORT": torvik.HeaderCutShortError,
        "TORVIK_ERROR_OUT_OF_MEMORY": MemoryError,
    }
    names = set(re.findall(r"\bTORVIK_ERROR_[A-Z_]+\b", header_text))
    assert set(expected) <= names
    for name in names:
        raised = torvik._refusal(getattr(lib, name), 0)
        assert type(raised) is expected.get(name, torvik.Error), name
        if isinstance(raised, torvik.Error):
            assert raised.name == name


def test_cffi_calls_the_library_as_the_package_does(ffi, lib):
    library = lib
    data = frbm_file(b"tile map " * 200, 4)
    capacity = library.torvik_pack_bound(len(data))
    output = ffi.new("unsigned char[]", capacity)
    size = ffi.new("size_t *")
    status = library.torvik_pack(library.TORVIK_PACK_AUTO, data, len(data), 4, output, capacity, size)
    assert status == library.TORVIK_OK
    assert ffi.buffer(output, size[0])[:] == torvik.pack(data, torvik.Mode.AUTO, 4)
    status = library.torvik_pack(library.TORVIK_PACK_AUTO | library.TORVIK_PACK_BEST, data, len(data), 4, output,
                                 capacity, size)
    assert status == library.TORVIK_OK
    assert ffi.buffer(output, size[0])[:] == torvik.pack(data, torvik.Mode.AUTO, 4, best=True)
    header = ffi.new("torvik_header *")
    assert library.torvik_read_header(output, size[0], header) == library.TORVIK_OK
    assert (header.form, header.file_id) == (library.TORVIK_FORM_LZBM, 4)
    major, minor, patch = (int(part) for part in torvik.version().split("."))
    assert library.torvik_version_number() == major * 10000 + minor * 100 + patch
