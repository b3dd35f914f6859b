"""NOLT files for the WonderWitch, made and expanded in memory.

A NOLT file is a small header followed by an LZSS token stream. It has two
forms: LZDT, a 12-byte header in front of any data, and LZBM, a 52-byte
header made from an FRBM file (a file with a 48-byte header whose bytes 2-3
are "BM"), which keeps that header's descriptor so that expansion can
rebuild it. The bytes are those that the torvik tool writes, byte for byte.

    import torvik

    nolt = torvik.pack(frbm_bytes, torvik.Mode.AUTO, file_id=12)
    assert torvik.unpack(nolt) == frbm_bytes

Every function takes any object with the buffer protocol (bytes, bytearray,
memoryview, array.array, mmap) without copying it, and returns bytes. The
work is done by libtorvik, the torvik project's C library, which releases
the GIL while it works: threads pack and unpack files in parallel. A
refusal raises torvik.Error, or one of its subclasses; every one of them
survives pickling, so that a refused file in a process pool comes back as
its exception.
"""

from __future__ import annotations

import ctypes
import enum
import operator

from . import _library
from ._version import __version__ as __version__  # named again, so that type checkers see it offered

__all__ = [
    "HEADER_ID",
    "MAX_PACK_INPUT_SIZE",
    "Error",
    "Form",
    "Header",
    "HeaderCutShortError",
    "InputTooLargeError",
    "Mode",
    "NotFrbmFileError",
    "NotNoltFileError",
    "SizeMismatchError",
    "Unpacked",
    "pack",
    "read_header",
    "unpack",
    "unpack_with_sizes",
    "version",
]

# Type checkers see the names of this block; nothing imports them when the
# package runs, which keeps `import torvik` fast. ReadableBuffer is what the
# standard library's own stubs take for a bytes-like argument (zlib.compress
# among them): collections.abc.Buffer where the type checker's stubs know
# it, and the union of bytes, bytearray, memoryview, array, mmap and ctypes
# objects where they are older, as Debian 12's are. Either way a str or None
# is refused.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Final

    from _typeshed import ReadableBuffer as Buffer

_lib = _library.library

MAX_PACK_INPUT_SIZE: Final = _library.MAX_PACK_INPUT_SIZE
"""The most bytes that pack() takes: 65,536, which a NOLT header records as
0, since it keeps 16 bits of the size."""


class _FromHeader(enum.Enum):
    """The type of HEADER_ID alone: an enum of one member, which a type
    checker tells apart from every int."""

    HEADER_ID = "the ID that the header records"

    def __repr__(self) -> str:
        return "torvik.HEADER_ID"


HEADER_ID: Final = _FromHeader.HEADER_ID
"""unpack()'s default file_id: the ID that the NOLT file's header records,
so that an FRBM file packed with an ID comes back as it was. It is not None,
so that a None passed by mistake, such as a lookup that found nothing, is
still a TypeError and not quietly the header's ID."""


class Mode(enum.Enum):
    """How pack() treats a leading FRBM header, a 48-byte header whose bytes
    2-3 are "BM". The values are those of the C interface's
    TORVIK_PACK_CUT, _AUTO and _FORCED; the members are the tool's switches
    c, e and f.

    CUT     Drops an FRBM header and compresses its payload in LZDT form;
            any other input is refused with NotFrbmFileError.
    AUTO    The LZBM form for an FRBM file, its descriptor kept so that
            unpack() rebuilds the header; the LZDT form for anything else.
    FORCED  The whole input in LZDT form, header or not, so that unpack()
            gives it back byte for byte. pack()'s default.
    """

    CUT = 0
    AUTO = 1
    FORCED = 2


class Form(enum.Enum):
    """The two forms of a NOLT file, as read_header() reports them.

    LZDT  Any data, behind a 12-byte header.
    LZBM  An FRBM file's payload, behind a 52-byte header that keeps its
          descriptor; unpack() rebuilds the FRBM file.
    """

    LZDT = 0
    LZBM = 1


class Error(Exception):
    """A refusal of an input. `status` is the C interface's status, a
    negative number, and `name` its name, such as
    "TORVIK_ERROR_NOT_NOLT_FILE"; SizeMismatchError, the one refusal that
    is this package's own, has TORVIK_OK, 0, the status with which libtorvik
    expanded the file. Each is pickled with its status and message, so that
    it crosses from a worker process to the pool that called it."""

    status: int
    name: str

    def __init__(self, status: int, message: str) -> None:
        super().__init__(message)
        self.status = status
        self.name = _lib.torvik_error_name(status).decode("ascii")

    def __reduce__(self) -> tuple[object, ...]:
        # Exception's own would call the class with its message alone; the
        # state carries what a handler added, such as notes.
        return type(self), (self.status, str(self)), self.__dict__


class InputTooLargeError(Error):
    """pack() was given more than MAX_PACK_INPUT_SIZE (65,536) bytes, which
    no NOLT file holds."""


class NotFrbmFileError(Error):
    """pack() in Mode.CUT was given an input that is no FRBM file."""


class NotNoltFileError(Error):
    """unpack() or read_header() was given an input that does not begin
    with "FR" "LZ", or, as HeaderCutShortError, one that ends inside its
    header."""


class HeaderCutShortError(NotNoltFileError):
    """The input begins with "FR" "LZ" but ends inside its header: a NOLT
    file cut short."""


class SizeMismatchError(Error):
    """unpack() expanded a NOLT file whose token stream does not give the
    size that its header records: a file cut short or damaged, which this
    package never makes. `payload_size` is what the stream expanded to,
    `data_size` what the header records (low 16 bits), and `data` the
    expanded file all the same, as unpack_with_sizes() gives it."""

    payload_size: int
    data_size: int
    data: bytes

    def __init__(self, payload_size: int, data_size: int, data: bytes) -> None:
        if payload_size > MAX_PACK_INPUT_SIZE:
            found = f"more than the {MAX_PACK_INPUT_SIZE:,} that a NOLT file holds"
        else:
            found = f"and its header records {data_size:,} (low 16 bits)"
        super().__init__(_library.OK, f"the stream expands to {payload_size:,} bytes, {found}: the NOLT file "
                                      f"was cut short or damaged")
        self.payload_size = payload_size
        self.data_size = data_size
        self.data = data

    def __reduce__(self) -> tuple[object, ...]:
        return type(self), (self.payload_size, self.data_size, self.data), self.__dict__


def _shown(value: object) -> str:
    """A field's value as a record's repr shows it: a long run of bytes by
    its start and its length, so that a 64 KiB file does not fill the
    screen."""
    if isinstance(value, bytes) and len(value) > 32:
        return f"{value[:16]!r}...({len(value):,} bytes)"
    return repr(value)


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

    def _values(self) -> tuple[object, ...]:
        return tuple(getattr(self, field) for field in self.__slots__)

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return self._values() == other._values()  # type: ignore[attr-defined]

    def __hash__(self) -> int:
        return hash(self._values())

    def __repr__(self) -> str:
        fields = ", ".join(f"{field}={_shown(getattr(self, field))}" for field in self.__slots__)
        return f"{type(self).__name__}({fields})"

    def __reduce__(self) -> tuple[object, ...]:
        return type(self), self._values()


class Header(_Record):
    """What a NOLT file's header records, as read_header() reads it: `form`
    (LZDT or LZBM), `file_id` (the ID given when it was made, 0 to 65535),
    `paragraphs` (the whole file's length in 16-byte units, 16 bits) and
    `data_size` (the payload's length, low 16 bits: 0 for 65,536)."""

    __slots__ = ("form", "file_id", "paragraphs", "data_size")
    form: Form
    file_id: int
    paragraphs: int
    data_size: int

    def __init__(self, form: Form, file_id: int, paragraphs: int, data_size: int) -> None:
        super().__init__(form, file_id, paragraphs, data_size)


class Unpacked(_Record):
    """An expansion and its sizes, as unpack_with_sizes() gives them: `data`
    (the expanded file, a rebuilt FRBM header included), `payload_size`
    (the bytes that the token stream expanded to, a rebuilt FRBM header not
    counted), `data_size` (the payload's length as the header records it,
    low 16 bits) and `agree`: whether payload_size is at most 65,536 and its
    low 16 bits are data_size. If not, the file was cut short or damaged,
    the torvik tool warns, and unpack() raises SizeMismatchError."""

    __slots__ = ("data", "payload_size", "data_size", "agree")
    data: bytes
    payload_size: int
    data_size: int
    agree: bool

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
                                          f"{MAX_PACK_INPUT_SIZE:,} that a NOLT file holds")
    if status in _REFUSALS:
        kind, message = _REFUSALS[status]
        return kind(status, message)
    return Error(status, "libtorvik failed: " + _lib.torvik_error_name(status).decode("ascii"))


def _mode_value(mode: Mode | int) -> int:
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
    default, keeps any data as it is. With `best=True` the file is the one
    that `torvik --best` writes: of the references that the default file
    may use, the choice that makes the stream smallest, which the same
    decoder expands; never larger than the default file, and slower to
    make. The project's bench/README.md has the measured figures. Without
    it the file is the one that the tool has always written. Raises
    InputTooLargeError for more than MAX_PACK_INPUT_SIZE bytes and, in
    Mode.CUT, NotFrbmFileError for an input that is no FRBM file;
    TypeError or ValueError for arguments of the wrong type or out of
    range.
    """
    request = _mode_value(mode) | _best_option(best)
    file_id = _file_id(file_id)
    address, size, view = _library.acquire(data)
    try:
        capacity = _lib.torvik_pack_bound(size)
        output = ctypes.create_string_buffer(capacity)
        written = ctypes.c_size_t()
        status = _lib.torvik_pack(request, address, size, file_id, output, capacity, ctypes.byref(written))
    finally:
        _library.release(view)
    if status != _library.OK:
        raise _refusal(status, size)
    return ctypes.string_at(output, written.value)


def _unpacked(data: Buffer, file_id: int | _FromHeader) -> Unpacked:
    """The expansion of `data` and its sizes, for unpack and
    unpack_with_sizes."""
    chosen_id = None if file_id is HEADER_ID else _file_id(file_id)
    address, size, view = _library.acquire(data)
    try:
        header = _library.Header()
        status = _lib.torvik_read_header(address, size, ctypes.byref(header))
        if status != _library.OK:
            raise _refusal(status, size)
        output_id = header.file_id if chosen_id is None else chosen_id
        # What a sound file expands to, for a buffer of the right size at
        # the first try; a file that expands to more says how much it needs.
        capacity = (header.data_size or MAX_PACK_INPUT_SIZE) + (
            _library.FRBM_HEADER_SIZE if header.form == _library.FORM_LZBM else 0)
        written = ctypes.c_size_t()
        sizes = _library.ExpandedSizes()
        for _ in range(2):
            output = ctypes.create_string_buffer(capacity)
            status = _lib.torvik_unpack_with_sizes(address, size, output_id, output, capacity, ctypes.byref(written),
                                                   ctypes.byref(sizes))
            if status != _library.ERROR_OUTPUT_TOO_SMALL:
                break
            capacity = written.value
    finally:
        _library.release(view)
    if status != _library.OK:
        raise _refusal(status, size)
    return Unpacked(ctypes.string_at(output, written.value), sizes.payload_size, sizes.data_size, bool(sizes.agree))


def unpack(data: Buffer, file_id: int | _FromHeader = HEADER_ID) -> bytes:
    """The NOLT file `data` expanded.

    The LZBM form gives an FRBM file, its header rebuilt with `file_id` (0
    to 65535), by default the ID that the NOLT header records; the LZDT
    form gives the data alone. Raises NotNoltFileError for an input that
    does not begin with "FR" "LZ", and HeaderCutShortError, one of them,
    for one that ends inside its header. Raises SizeMismatchError, which
    carries the expanded bytes, when the stream does not expand to the size
    that the header records: the file was cut short or damaged, and
    unpack_with_sizes() gives its bytes all the same.
    """
    expanded = _unpacked(data, file_id)
    if not expanded.agree:
        raise SizeMismatchError(expanded.payload_size, expanded.data_size, expanded.data)
    return expanded.data


def unpack_with_sizes(data: Buffer, file_id: int | _FromHeader = HEADER_ID) -> Unpacked:
    """unpack(data, file_id), with the sizes that tell whether the file
    expanded as its header records; a file that did not is given all the
    same, expanded to the end of `data`, and its record's `agree` is
    False."""
    return _unpacked(data, file_id)


def read_header(data: Buffer) -> Header:
    """What the header at the start of the NOLT file `data` records, without
    expanding anything. `data` needs to hold the header alone (12 bytes, or
    52 in the LZBM form), though more does no harm. Raises NotNoltFileError
    or HeaderCutShortError as unpack() does."""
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
    """The version of libtorvik that the package runs with, "X.Y.Z"; the
    package's own is __version__."""
    return _lib.torvik_version().decode("ascii")


def __dir__() -> list[str]:
    # What the package offers, without the modules and names that it uses
    # to do so.
    return sorted(__all__ + [name for name in globals() if name.startswith("__") and name != "__dir__"])
