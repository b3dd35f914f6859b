"""Any object with the buffer protocol is taken as the bytes it holds, in
every call, and given back as it was: no export of it outlives a call, so
that a bytearray can still grow and an mmap still close afterwards."""

import array
import ctypes
import mmap

import pytest

import torvik
from conftest import frbm_file

DATA = frbm_file(b"tile map " * 400 + bytes(range(256)), 3)


def offered(kind, data, tmp_path):
    """data in an object of the kind named."""
    if kind == "bytes":
        return bytes(data)
    if kind == "bytearray":
        return bytearray(data)
    if kind == "memoryview":
        return memoryview(data)
    if kind == "memoryview of a bytearray":
        return memoryview(bytearray(data))
    if kind == "read-only memoryview of a bytearray":
        return memoryview(bytearray(data)).toreadonly()
    if kind == "memoryview slice":
        return memoryview(b"xyz" + data + b"xyz")[3:-3]
    if kind == "memoryview, not contiguous":
        spread = bytearray(2 * len(data))
        spread[::2] = data
        return memoryview(spread)[::2]
    if kind == "array of bytes":
        return array.array("B", data)
    if kind == "ctypes array":
        return (ctypes.c_char * len(data)).from_buffer_copy(data)
    if kind == "mmap":
        path = tmp_path / "mapped.bin"
        path.write_bytes(data)
        with open(path, "r+b") as file:
            return mmap.mmap(file.fileno(), 0)
    raise AssertionError(kind)


KINDS = ["bytes", "bytearray", "memoryview", "memoryview of a bytearray", "read-only memoryview of a bytearray",
         "memoryview slice", "memoryview, not contiguous", "array of bytes", "ctypes array", "mmap"]


@pytest.mark.parametrize("kind", KINDS)
def test_every_buffer_is_taken_as_its_bytes(kind, tmp_path):
    packed = torvik.pack(DATA, torvik.Mode.AUTO, 3)
    calls = [
        (lambda given: torvik.pack(given, torvik.Mode.AUTO, 3), DATA, packed),
        (lambda given: torvik.unpack(given, 3), packed, DATA),
        (lambda given: torvik.unpack_with_sizes(given, 3).data, packed, DATA),
        (lambda given: torvik.read_header(given), packed, torvik.read_header(packed)),
    ]
    for call, data, expected in calls:
        given = offered(kind, data, tmp_path)
        result = call(given)
        assert result == expected
        assert type(result) is type(expected)
        if kind == "mmap":
            given.close()  # no export of it is left


def test_wider_items_are_taken_as_their_bytes():
    words = array.array("H", range(1000))
    assert torvik.unpack(torvik.pack(words)) == words.tobytes()


def test_a_bytearray_is_free_again_after_each_call():
    data = bytearray(DATA)
    torvik.pack(data)
    data.extend(b"more")  # a buffer still exported could not be resized
    packed = bytearray(torvik.pack(data))
    torvik.unpack(packed)
    torvik.read_header(packed)
    packed.clear()
    with pytest.raises(torvik.NotNoltFileError):
        torvik.unpack(data)
    data.clear()
    assert data == bytearray()


def test_an_empty_buffer_of_any_kind_is_an_empty_input():
    for empty in (b"", bytearray(), memoryview(b""), array.array("B")):
        assert torvik.pack(empty) == torvik.pack(b"")
        with pytest.raises(torvik.NotNoltFileError):
            torvik.unpack(empty)
