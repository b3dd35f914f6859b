"""Calls in many threads at once give what the same calls give one after
another: the library keeps no state between calls and shares none, and it
reads each caller's buffer while other threads run."""

import concurrent.futures

import torvik
from conftest import corpus_inputs, frbm_file


def test_threads_pack_and_unpack_as_one_thread_does():
    inputs = [data for _, data in corpus_inputs()]
    inputs += [frbm_file(data[:20000], number) for number, data in enumerate(inputs)]
    modes = [torvik.Mode.FORCED, torvik.Mode.AUTO]
    jobs = [(data, modes[number % 2], number) for number, data in enumerate(inputs * 3)]
    expected = []
    for data, mode, file_id in jobs:
        packed = torvik.pack(data, mode, file_id)
        expected.append((packed, torvik.unpack(packed, file_id)))

    def round_trip(job):
        data, mode, file_id = job
        packed = torvik.pack(bytearray(data), mode, file_id)
        return packed, torvik.unpack(memoryview(packed), file_id)

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(round_trip, jobs))
    assert results == expected
