"""libtorvik as ctypes sees it: where it is found, the C calls' signatures,
and the memory of any buffer object, reached without a copy.

The library is looked for beside this file first, where a wheel carries it,
then under its plain name, where the system's loader finds an installed
one; ctypes.util, which is slow to import and slower to ask, only when both
fail. Only a library of the ABI this package was written for is taken: 1.x
from 1.2 on, the first that has every call used here.
"""

import ctypes
import os
import sys

# The C interface's major version is in its file name; 1.2 added
# torvik_unpack_bound and torvik_version_number.
_ABI_MAJOR = 1
_OLDEST = 10200

if sys.platform == "win32":
    _FILE_NAME = "torvik.dll"
elif sys.platform == "darwin":
    _FILE_NAME = "libtorvik.1.dylib"
else:
    _FILE_NAME = "libtorvik.so.1"

# The header's numbers that the package needs, each named as in
# <torvik/torvik.h> without its TORVIK_; the package's tests compare every
# one with the header (python/tests/test_c_header.py), as they do the two
# structs below.
#
# torvik_status, as the header numbers it.
OK = 0
ERROR_INPUT_TOO_LARGE = -1
ERROR_NOT_FRBM_FILE = -2
ERROR_NOT_NOLT_FILE = -3
ERROR_OUTPUT_TOO_SMALL = -4
ERROR_OUT_OF_MEMORY = -5
ERROR_HEADER_CUT_SHORT = -7

# torvik_pack_mode's option, combined with a mode by |.
PACK_BEST = 0x100

FRBM_HEADER_SIZE = 48
MAX_PACK_INPUT_SIZE = 65536
FORM_LZBM = 1


class Header(ctypes.Structure):
    """struct torvik_header."""

    _fields_ = [
        ("form", ctypes.c_int),
        ("file_id", ctypes.c_uint16),
        ("paragraphs", ctypes.c_uint16),
        ("data_size", ctypes.c_uint16),
    ]


class ExpandedSizes(ctypes.Structure):
    """struct torvik_expanded_sizes."""

    _fields_ = [
        ("payload_size", ctypes.c_uint64),
        ("data_size", ctypes.c_uint16),
        ("agree", ctypes.c_int),
    ]


_size_p = ctypes.POINTER(ctypes.c_size_t)
_SIGNATURES = {
    "torvik_pack_bound": (ctypes.c_size_t, [ctypes.c_size_t]),
    "torvik_pack": (
        ctypes.c_int,
        [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint16, ctypes.c_void_p, ctypes.c_size_t, _size_p],
    ),
    "torvik_unpack_with_sizes": (
        ctypes.c_int,
        [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint16, ctypes.c_void_p, ctypes.c_size_t, _size_p,
         ctypes.POINTER(ExpandedSizes)],
    ),
    "torvik_unpack_bound": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, _size_p]),
    "torvik_read_header": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(Header)]),
    "torvik_version": (ctypes.c_char_p, []),
    "torvik_version_number": (ctypes.c_int, []),
    "torvik_error_name": (ctypes.c_char_p, [ctypes.c_int]),
}


def _declared(library):
    """The library with its calls' signatures set, if it has every call and
    is of this package's ABI; otherwise OSError, saying why not."""
    try:
        for name, (result, arguments) in _SIGNATURES.items():
            call = getattr(library, name)
            call.restype = result
            call.argtypes = arguments
    except AttributeError as missing:
        raise OSError(f"it lacks a call of libtorvik {_OLDEST // 10000}.{_OLDEST // 100 % 100} ({missing})") from None
    number = library.torvik_version_number()
    if number // 10000 != _ABI_MAJOR or number < _OLDEST:
        version = library.torvik_version().decode("ascii", "replace")
        raise OSError(f"it is libtorvik {version}, and this package needs {_ABI_MAJOR}.x from "
                      f"{_OLDEST // 10000}.{_OLDEST // 100 % 100} on")
    return library


def _load():
    tried = []

    def attempt(name, where):
        try:
            return _declared(ctypes.CDLL(name))
        except OSError as failure:
            tried.append(f"{where}: {failure}")
            return None

    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), _FILE_NAME)
    if os.path.exists(beside):
        library = attempt(beside, beside)
    else:
        tried.append(f"{beside}: no such file")
        library = None
    library = library or attempt(_FILE_NAME, f"{_FILE_NAME} where the system's loader looks")
    if library is None:
        from ctypes.util import find_library

        found = find_library("torvik")
        if found is None:
            tried.append("ctypes.util.find_library('torvik'): found none")
        else:
            library = attempt(found, f"{found}, which ctypes.util.find_library found")
    if library is None:
        raise ImportError("torvik: libtorvik cannot be loaded. Tried, in order:\n  " + "\n  ".join(tried))
    return library


library = _load()


class _PyBuffer(ctypes.Structure):
    """Py_buffer, which the buffer protocol fills; `obj` is left to
    PyBuffer_Release, never touched here."""

    _fields_ = [
        ("buf", ctypes.c_void_p),
        ("obj", ctypes.c_void_p),
        ("len", ctypes.c_ssize_t),
        ("itemsize", ctypes.c_ssize_t),
        ("readonly", ctypes.c_int),
        ("ndim", ctypes.c_int),
        ("format", ctypes.c_char_p),
        ("shape", ctypes.c_void_p),
        ("strides", ctypes.c_void_p),
        ("suboffsets", ctypes.c_void_p),
        ("internal", ctypes.c_void_p),
    ]


_get_buffer = ctypes.pythonapi.PyObject_GetBuffer
_get_buffer.argtypes = [ctypes.py_object, ctypes.POINTER(_PyBuffer), ctypes.c_int]
_get_buffer.restype = ctypes.c_int
_release_buffer = ctypes.pythonapi.PyBuffer_Release
_release_buffer.argtypes = [ctypes.POINTER(_PyBuffer)]
_release_buffer.restype = None
_PYBUF_SIMPLE = 0  # one contiguous run of bytes, read-only or not


def acquire(data):
    """(address, size, view) of the bytes of `data`, any object with the
    buffer protocol, for a call; release(view) must follow it. The buffer
    stays exported until then, so that no other thread can resize or free
    it while the library reads it without the GIL; bytes, being immutable,
    are passed as they are, with no view. Only a buffer that is not
    contiguous is copied, since the library reads one run of bytes."""
    if type(data) is bytes:
        return data, len(data), None
    view = _PyBuffer()
    try:
        _get_buffer(data, ctypes.byref(view), _PYBUF_SIMPLE)
    except BufferError:
        whole = memoryview(data).tobytes()
        return whole, len(whole), None
    return view.buf, view.len, view


def release(view):
    """Ends what acquire() began."""
    if view is not None:
        _release_buffer(ctypes.byref(view))
