"""Calls in many threads at once give what the same calls give one after
another: the library keeps no state between calls and shares none, and it
reads each caller's buffer while other threads run."""

import concurrent.futures
import sys
import threading

import pytest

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


@pytest.fixture
def no_forced_switches():
    """The interpreter never takes the GIL from a thread by itself: a thread
    that holds it keeps it until it lets go."""
    before = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    yield
    sys.setswitchinterval(before)


@pytest.mark.parametrize("call", ["pack", "pack best", "unpack"])
def test_another_thread_runs_while_the_library_works(no_forced_switches, call):
    # The longest work the library does: the smallest file of 64 KiB of
    # runs, and an expansion of long references. A library called with the
    # GIL held keeps the main thread waiting until the worker is done.
    data = bytes(range(256)) * 128 + bytes(32768)
    packed = torvik.pack(data)
    work = {"pack": lambda: torvik.pack(data), "pack best": lambda: torvik.pack(data, best=True),
            "unpack": lambda: torvik.unpack(packed)}[call]
    started = threading.Event()
    state = {"done": False}

    def worker():
        started.set()
        work()
        state["done"] = True

    thread = threading.Thread(target=worker)
    thread.start()
    started.wait()
    # The main thread runs again only once the worker lets the GIL go.
    done_when_main_ran = state["done"]
    thread.join()
    assert state["done"]
    assert not done_when_main_ran
