"""Calls in many threads at once give what the same calls give one after
another: the library keeps no state between calls and shares none, and it
reads each caller's buffer while other threads run, for it lets the GIL go
while it works."""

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
    # The worker calls the library again and again, until the main thread
    # has run or the rounds are over. With no switch forced, the main
    # thread gets the GIL back only where the worker lets it go: a library
    # called with the GIL held would keep it waiting to the last round.
    rounds = 2000
    data = bytes(range(256)) * 128 + bytes(32768)
    packed = torvik.pack(data)
    work = {"pack": lambda: torvik.pack(data), "pack best": lambda: torvik.pack(data, best=True),
            "unpack": lambda: torvik.unpack(packed)}[call]
    started = threading.Event()
    state = {"rounds": 0, "main ran": False}

    def worker():
        started.set()
        while state["rounds"] < rounds and not state["main ran"]:
            work()
            state["rounds"] += 1

    thread = threading.Thread(target=worker)
    thread.start()
    started.wait()
    rounds_done_when_main_ran = state["rounds"]
    state["main ran"] = True
    thread.join()
    assert rounds_done_when_main_ran < rounds
