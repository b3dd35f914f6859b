"""A refused file in a process pool comes back to the caller as its
exception, with its status, message and fields, among the files that the
other workers made; the pool goes on working, and never hangs. Each start
method that the system offers is tried: fork sends only the results back,
spawn and forkserver the calls too."""

import concurrent.futures
import multiprocessing

import pytest

import torvik
from conftest import frbm_file

# A pool that hangs fails here rather than for ever; no call takes a
# second.
PATIENCE = 300


def data_of(size):
    return (bytes(range(256)) * (size // 256 + 1))[:size]


DAMAGED = torvik.pack(frbm_file(data_of(20000), 4), torvik.Mode.AUTO, 4)[:-2000]


def expect_refusal(error, size):
    assert type(error) is torvik.InputTooLargeError
    assert (error.status, error.name) == (-1, "TORVIK_ERROR_INPUT_TOO_LARGE")
    assert str(error) == f"the input is {size:,} bytes, more than the 65,536 that a NOLT file holds"


@pytest.fixture(params=multiprocessing.get_all_start_methods())
def context(request):
    return multiprocessing.get_context(request.param)


def test_a_process_pool_gives_every_result_and_every_refusal(context):
    sizes = [100 * number for number in range(1, 40)]
    sizes.insert(17, 70000)
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        packed = [pool.submit(torvik.pack, data_of(size), torvik.Mode.FORCED, 7) for size in sizes]
        damaged = pool.submit(torvik.unpack, DAMAGED)
        for size, future in zip(sizes, packed):
            if size > torvik.MAX_PACK_INPUT_SIZE:
                expect_refusal(future.exception(timeout=PATIENCE), size)
            else:
                assert future.result(timeout=PATIENCE) == torvik.pack(data_of(size), torvik.Mode.FORCED, 7), size
        error = damaged.exception(timeout=PATIENCE)
        assert type(error) is torvik.SizeMismatchError
        expected = torvik.unpack_with_sizes(DAMAGED)
        assert (error.payload_size, error.data_size, error.data) == (expected.payload_size, expected.data_size,
                                                                     expected.data)
        # The pool is whole after them.
        assert pool.submit(torvik.unpack, packed[0].result()).result(timeout=PATIENCE) == data_of(100)


def test_multiprocessing_pool_map_raises_the_refusal(context):
    sizes = [100, 70000, 200]
    with context.Pool(2) as pool:
        with pytest.raises(torvik.InputTooLargeError) as raised:
            pool.map_async(torvik.pack, [data_of(size) for size in sizes]).get(timeout=PATIENCE)
        expect_refusal(raised.value, 70000)
        each = [pool.apply_async(torvik.pack, (data_of(size),)) for size in sizes]
        assert each[0].get(timeout=PATIENCE) == torvik.pack(data_of(100))
        assert each[2].get(timeout=PATIENCE) == torvik.pack(data_of(200))
        with pytest.raises(torvik.InputTooLargeError):
            each[1].get(timeout=PATIENCE)
