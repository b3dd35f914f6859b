"""A typed program that uses the package as its documentation shows; mypy
--strict must pass it. Every call's result is used as the type that the
package promises, so that a hint that fell back to Any, or a wrong one,
fails somewhere here."""

import array
import concurrent.futures
import mmap

import torvik


def pack_all(sources: list[bytes]) -> list[bytes]:
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        return list(pool.map(torvik.pack, sources))


def expanded_size(nolt: bytes) -> int:
    try:
        return len(torvik.unpack(nolt))
    except torvik.SizeMismatchError as error:
        damaged: bytes = error.data
        return error.payload_size + error.data_size + len(damaged)
    except torvik.NotNoltFileError as error:
        status: int = error.status
        name: str = error.name
        return status + len(name)


def main(frbm: bytearray, words: "array.array[int]", mapped: mmap.mmap) -> None:
    nolt: bytes = torvik.pack(frbm, torvik.Mode.AUTO, 12, best=True)
    nolt = torvik.pack(memoryview(frbm), file_id=3)
    nolt = torvik.pack(words, torvik.Mode.FORCED)
    nolt = torvik.pack(mapped)
    again: bytes = torvik.unpack(nolt)
    again = torvik.unpack(nolt, 12)
    again = torvik.unpack(bytearray(nolt), file_id=torvik.HEADER_ID)
    sizes: torvik.Unpacked = torvik.unpack_with_sizes(nolt)
    agree: bool = sizes.agree
    header: torvik.Header = torvik.read_header(nolt)
    form: torvik.Form = header.form
    file_id: int = header.file_id
    limit: int = torvik.MAX_PACK_INPUT_SIZE
    versions: str = torvik.version() + torvik.__version__
    print(again, agree, form, file_id, limit, versions, expanded_size(nolt), pack_all([bytes(frbm)]))
