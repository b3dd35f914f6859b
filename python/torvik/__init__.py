"""NOLT files for the WonderWitch, made and expanded in memory.

A NOLT file is a small header followed by an LZSS token stream. It has two
forms: LZDT, a 12-byte header in front of any data, and LZBM, a 52-byte
header made from an FRBM file (a file with a 48-byte header whose bytes 2-3
are "BM"), which keeps that header's descriptor so that expansion can
rebuild it. The bytes are those that the torvik tool writes, byte for byte.

    import torvik

    nolt = torvik.pack(frbm_bytes, torvik.Mode.AUTO, file_id=12)
    frbm_again = torvik.unpack(nolt, file_id=12)

Every function takes any object with the buffer protocol (bytes, bytearray,
memoryview, array.array, mmap) without copying it, and returns bytes. The
work is done by libtorvik, the torvik project's C library, which releases
the GIL while it works: threads pack and unpack files in parallel. A
refusal raises torvik.Error, or one of its subclasses.
"""

from __future__ import annotations

import ctypes
import enum
import operator

from . import _library

__all__ = [
    "Error",
    "Form",
    "Header",
    "HeaderCutShortError",
    "InputTooLargeError",
    "Mode",
    "NotFrbmFileError",
    "NotNoltFileError",
    "Unpacked",
    "pack",
    "read_header",
    "unpack",
    "unpack_with_sizes",
    "version",
]

# Type checkers see the names of this block; nothing imports them when the
# package runs, which keeps `import torvik` fast.
TYPE_CHECKING = False
if TYPE_CHECKING:
    import sys

    if sys.version_info >= (3, 12):
        from collections.abc import Buffer
    else:
        from typing_extensions import Buffer

_lib = _library.library


class Mode(enum.Enum):
    """How pack() treats a leading FRBM header. The values are those of the
    C interface's TORVIK_PACK_CUT, _AUTO and _FORCED."""

    CUT = 0
    """Drop an FRBM header and compress its payload in LZDT form; refuse any
    other input."""
    AUTO = 1
    """LZBM form for an FRBM file, its descriptor kept; LZDT form for
    anything else."""
    FORCED = 2
    """The whole input in LZDT form, header or not: unpack() gives it back
    byte for byte."""


class Form(enum.Enum):
    """The two forms of a NOLT file."""

    LZDT = 0
    """Any data, behind a 12-byte header."""
    LZBM = 1
    """An FRBM file's payload, behind a 52-byte header that keeps its
    descriptor."""


class Error(Exception):
    """A refusal of libtorvik. `status` is the C interface's status, a
    negative number, and `name` its name, such as
    "TORVIK_ERROR_NOT_NOLT_FILE"."""

    status: int
    name: str

    def __init__(self, status: int, message: str) -> None:
        super().__init__(message)
        self.status = status
        self.name = _lib.torvik_error_name(status).decode("ascii")


class InputTooLargeError(Error):
    """pack() was given more than 65,536 bytes, which no NOLT file holds."""


class NotFrbmFileError(Error):
    """pack() in Mode.CUT was given an input that is no FRBM file."""


class NotNoltFileError(Error):
    """unpack() or read_header() was given an input that does not begin
    with "FR" "LZ", or, as HeaderCutShortError, one that ends inside its
    header."""


class HeaderCutShortError(NotNoltFileError):
    """The input begins with "FR" "LZ" but ends inside its header: a NOLT
    file cut short."""


class _Record:
    """An immutable record whose fields are its slots, each set once."""

    __slots__ = ()

    def __init__(self, *values: object) -> None:
        for field, value in zip(self.__slots__, values):
            object.__setattr__(self, field, value)

    def __setattr__(self, field: str, value: object) -> None:
        raise AttributeError(f"{type(self).__name__} cannot be changed")

    def __delattr__(self, field: str) -> None:
        raise AttributeError(f"{type(self).__name__} cannot be changed")

    def _values(self) -> tuple:
        return tuple(getattr(self, field) for field in self.__slots__)

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return self._values() == other._values()  # type: ignore[attr-defined]

    def __hash__(self) -> int:
        return hash(self._values())

    def __repr__(self) -> str:
        fields = ", ".join(f"{field}={getattr(self, field)!r}" for field in self.__slots__)
        return f"{type(self).__name__}({fields})"


class Header(_Record):
    """What a NOLT file's header records, as read_header() reads it."""

    __slots__ = ("form", "file_id", "paragraphs", "data_size")
    form: Form
    """LZDT or LZBM."""
    file_id: int
    """The ID given when it was made, 0 to 65535."""
    paragraphs: int
    """The whole file's length in 16-byte units, as recorded (16 bits)."""
    data_size: int
    """The payload's length, low 16 bits, as recorded: 0 for 65,536."""

    def __init__(self, form: Form, file_id: int, paragraphs: int, data_size: int) -> None:
        super().__init__(form, file_id, paragraphs, data_size)


class Unpacked(_Record):
    """An expansion and its sizes, as unpack_with_sizes() gives them."""

    __slots__ = ("data", "payload_size", "data_size", "agree")
    data: bytes
    """The expanded file, a rebuilt FRBM header included (LZBM form)."""
    payload_size: int
    """The bytes that the token stream expanded to, a rebuilt FRBM header
    not counted."""
    data_size: int
    """The payload's length as the header records it, low 16 bits."""
    agree: bool
    """Whether payload_size, in its low 16 bits, is data_size. If not, the
    file was cut short or damaged, and the torvik tool warns."""

    def __init__(self, data: bytes, payload_size: int, data_size: int, agree: bool) -> None:
        super().__init__(data, payload_size, data_size, agree)


_REFUSALS = {
    _library.ERROR_NOT_FRBM_FILE: (NotFrbmFileError, "Mode.CUT takes an FRBM file (a 48-byte header whose bytes "
                                                     "2-3 are \"BM\"), and the input is none"),
    _library.ERROR_NOT_NOLT_FILE: (NotNoltFileError, "the input is no NOLT file: it does not begin with \"FR\" \"LZ\""),
    _library.ERROR_HEADER_CUT_SHORT: (HeaderCutShortError, "the input ends inside its NOLT header: a NOLT file cut "
                                                           "short"),
}


def _refusal(status: int, input_size: int) -> Exception:
    """The exception for a status other than TORVIK_OK."""
    if status == _library.ERROR_OUT_OF_MEMORY:
        return MemoryError("libtorvik could not have the memory that it needs")
    if status == _library.ERROR_INPUT_TOO_LARGE:
        return InputTooLargeError(status, f"the input is {input_size:,} bytes, more than the "
                                          f"{_library.MAX_PACK_INPUT_SIZE:,} that a NOLT file holds")
    if status in _REFUSALS:
        kind, message = _REFUSALS[status]
        return kind(status, message)
    return Error(status, "libtorvik failed: " + _lib.torvik_error_name(status).decode("ascii"))


def _mode_number(mode: Mode | int) -> int:
    if isinstance(mode, Mode):
        return mode.value
    if isinstance(mode, int) and not isinstance(mode, bool):
        try:
            return Mode(mode).value
        except ValueError:
            raise ValueError(f"no torvik.Mode has the value {mode}") from None
    raise TypeError(f"mode must be a torvik.Mode, not {type(mode).__name__}")


def _file_id(file_id: int) -> int:
    file_id = operator.index(file_id)
    if not 0 <= file_id <= 0xFFFF:
        raise ValueError(f"file_id must be from 0 to 65535, not {file_id}")
    return file_id


def _best_option(best: bool) -> int:
    if not isinstance(best, bool):
        raise TypeError(f"best must be True or False, not {type(best).__name__}")
    return _library.PACK_BEST if best else 0


def pack(data: Buffer, mode: Mode = Mode.FORCED, file_id: int = 0, *, best: bool = False) -> bytes:
    """The NOLT file made of `data`, with `file_id` (0 to 65535) as its ID.

    `mode` says what becomes of a leading FRBM header; Mode.FORCED, the
    default, keeps any data as it is. With `best=True` the file is the
    smallest that the same decoder expands, the one that `torvik --best`
    writes: never larger, 1.75 % smaller on average (up to 3.7 %, nothing
    on random data or zeros), in 1.4 to 3 times the time. Without it the
    file is the one that the tool has always written. Raises
    InputTooLargeError for more than 65,536 bytes and, in Mode.CUT,
    NotFrbmFileError for an input that is no FRBM file; TypeError or
    ValueError for arguments of the wrong type or out of range.
    """
    number = _mode_number(mode) | _best_option(best)
    file_id = _file_id(file_id)
    address, size, view = _library.acquire(data)
    try:
        capacity = _lib.torvik_pack_bound(size)
        output = ctypes.create_string_buffer(capacity)
        written = ctypes.c_size_t()
        status = _lib.torvik_pack(number, address, size, file_id, output, capacity, ctypes.byref(written))
    finally:
        _library.release(view)
    if status != _library.OK:
        raise _refusal(status, size)
    return ctypes.string_at(output, written.value)


def _unpacked(data: Buffer, file_id: int) -> tuple[bytes, _library.ExpandedSizes]:
    """The expansion of `data` and its sizes, for unpack and
    unpack_with_sizes."""
    file_id = _file_id(file_id)
    address, size, view = _library.acquire(data)
    try:
        header = _library.Header()
        status = _lib.torvik_read_header(address, size, ctypes.byref(header))
        if status != _library.OK:
            raise _refusal(status, size)
        # What a sound file expands to, for a buffer of the right size at
        # the first try; a file that expands to more says how much it needs.
        capacity = (header.data_size or _library.MAX_PACK_INPUT_SIZE) + (
            _library.FRBM_HEADER_SIZE if header.form == _library.FORM_LZBM else 0)
        written = ctypes.c_size_t()
        sizes = _library.ExpandedSizes()
        for _ in range(2):
            output = ctypes.create_string_buffer(capacity)
            status = _lib.torvik_unpack_with_sizes(address, size, file_id, output, capacity, ctypes.byref(written),
                                                   ctypes.byref(sizes))
            if status != _library.ERROR_OUTPUT_TOO_SMALL:
                break
            capacity = written.value
    finally:
        _library.release(view)
    if status != _library.OK:
        raise _refusal(status, size)
    return ctypes.string_at(output, written.value), sizes


def unpack(data: Buffer, file_id: int = 0) -> bytes:
    """The NOLT file `data` expanded.

    The LZBM form gives an FRBM file, its header rebuilt with `file_id` (0 to
    65535); the LZDT form gives the data alone. The stream is expanded to
    the end of `data`, whatever the header records: unpack_with_sizes() also
    tells whether the two agree. Raises NotNoltFileError for an input that
    does not begin with "FR" "LZ", and HeaderCutShortError, one of them, for
    one that ends inside its header.
    """
    return _unpacked(data, file_id)[0]


def unpack_with_sizes(data: Buffer, file_id: int = 0) -> Unpacked:
    """unpack(data, file_id), with the sizes that tell whether the file
    expanded as its header records."""
    expanded, sizes = _unpacked(data, file_id)
    return Unpacked(expanded, sizes.payload_size, sizes.data_size, bool(sizes.agree))


def read_header(data: Buffer) -> Header:
    """What the header at the start of the NOLT file `data` records, without
    expanding anything. `data` needs to hold the header alone (12 bytes, or
    52 in the LZBM form), though more does no harm. Raises as unpack()
    does."""
    address, size, view = _library.acquire(data)
    try:
        header = _library.Header()
        status = _lib.torvik_read_header(address, size, ctypes.byref(header))
    finally:
        _library.release(view)
    if status != _library.OK:
        raise _refusal(status, size)
    return Header(Form(header.form), header.file_id, header.paragraphs, header.data_size)


def version() -> str:
    """The version of libtorvik that the package runs with, "X.Y.Z"."""
    return _lib.torvik_version().decode("ascii")

