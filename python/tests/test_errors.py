"""Every refusal arrives as the exception a caller would catch, with the C
status and its name, where the tool refuses the same input; arguments of a
wrong type or out of range raise Python's usual exceptions, before anything
reaches the library."""

import pickle

import pytest

import torvik
from conftest import frbm_file

LZBM = torvik.pack(frbm_file(b"tiles", 0), torvik.Mode.AUTO)
NOT_FRBM = b"plain data, not FRBM, and long enough for a header of its own: " * 2

REFUSALS = [
    # name, call, what the tool is given, exception, status, its name
    ("too large", lambda: torvik.pack(bytes(65537)), ("f", bytes(65537)), torvik.InputTooLargeError, -1,
     "TORVIK_ERROR_INPUT_TOO_LARGE"),
    ("too large for Cut", lambda: torvik.pack(bytes(65537), torvik.Mode.CUT), ("c", bytes(65537)),
     torvik.InputTooLargeError, -1, "TORVIK_ERROR_INPUT_TOO_LARGE"),
    ("Cut without FRBM", lambda: torvik.pack(NOT_FRBM, torvik.Mode.CUT), ("c", NOT_FRBM), torvik.NotFrbmFileError,
     -2, "TORVIK_ERROR_NOT_FRBM_FILE"),
    ("too large, smallest", lambda: torvik.pack(bytes(65537), torvik.Mode.AUTO, best=True), ("e", bytes(65537)),
     torvik.InputTooLargeError, -1, "TORVIK_ERROR_INPUT_TOO_LARGE"),
    ("Cut without FRBM, smallest", lambda: torvik.pack(NOT_FRBM, torvik.Mode.CUT, best=True), ("c", NOT_FRBM),
     torvik.NotFrbmFileError, -2, "TORVIK_ERROR_NOT_FRBM_FILE"),
    ("Cut on the FRBM header cut short", lambda: torvik.pack(frbm_file(b"", 0)[:47], torvik.Mode.CUT),
     ("c", frbm_file(b"", 0)[:47]), torvik.NotFrbmFileError, -2, "TORVIK_ERROR_NOT_FRBM_FILE"),
    ("no NOLT file", lambda: torvik.unpack(NOT_FRBM), ("d", NOT_FRBM), torvik.NotNoltFileError, -3,
     "TORVIK_ERROR_NOT_NOLT_FILE"),
    ("an FRBM file", lambda: torvik.unpack(frbm_file(b"x", 0)), ("d", frbm_file(b"x", 0)), torvik.NotNoltFileError,
     -3, "TORVIK_ERROR_NOT_NOLT_FILE"),
    ("an empty file", lambda: torvik.unpack(b""), ("d", b""), torvik.NotNoltFileError, -3,
     "TORVIK_ERROR_NOT_NOLT_FILE"),
    ("an LZBM header cut short", lambda: torvik.unpack(LZBM[:51]), ("d", LZBM[:51]), torvik.HeaderCutShortError, -7,
     "TORVIK_ERROR_HEADER_CUT_SHORT"),
    ("an LZDT header cut short", lambda: torvik.read_header(b"FRLZ\0\0\0\0DT\0"), ("d", b"FRLZ\0\0\0\0DT\0"),
     torvik.HeaderCutShortError, -7, "TORVIK_ERROR_HEADER_CUT_SHORT"),
]


@pytest.mark.parametrize("name, call, for_the_tool, kind, status, status_name", REFUSALS,
                         ids=[case[0] for case in REFUSALS])
def test_a_refusal_is_the_tools_refusal(run_tool, name, call, for_the_tool, kind, status, status_name):
    assert run_tool.convert(*for_the_tool) is None  # the tool refuses it too
    with pytest.raises(kind) as raised:
        call()
    error = raised.value
    assert isinstance(error, torvik.Error)
    assert (error.status, error.name) == (status, status_name)
    assert str(error)  # an English message of its own
    # It crosses to another process, as a pool sends it, whole, with what a
    # handler added to it.
    error.source = "title.frb"
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is kind
    assert (again.status, again.name, str(again), again.source) == (status, status_name, str(error), "title.frb")


def test_a_header_cut_short_is_caught_as_no_nolt_file():
    with pytest.raises(torvik.NotNoltFileError):
        torvik.read_header(LZBM[:20])
    assert issubclass(torvik.HeaderCutShortError, torvik.NotNoltFileError)
    assert not issubclass(torvik.NotFrbmFileError, torvik.NotNoltFileError)


def test_the_message_says_what_was_wrong():
    with pytest.raises(torvik.InputTooLargeError, match="70,000 bytes, more than the 65,536"):
        torvik.pack(bytes(70000))
    with pytest.raises(torvik.NotFrbmFileError, match="FRBM"):
        torvik.pack(b"data", torvik.Mode.CUT)
    with pytest.raises(torvik.NotNoltFileError, match='"FR" "LZ"'):
        torvik.unpack(b"data")


BAD_ARGUMENTS = [
    # call, exception
    (lambda: torvik.pack("text"), TypeError),
    (lambda: torvik.pack(None), TypeError),
    (lambda: torvik.pack(12), TypeError),
    (lambda: torvik.unpack("FRLZ"), TypeError),
    (lambda: torvik.read_header([0x46, 0x52]), TypeError),
    (lambda: torvik.pack(b"x", "e"), TypeError),
    (lambda: torvik.pack(b"x", True), TypeError),
    (lambda: torvik.pack(b"x", 3), ValueError),
    (lambda: torvik.pack(b"x", -1), ValueError),
    (lambda: torvik.pack(b"x", torvik.Mode.FORCED, 65536), ValueError),
    (lambda: torvik.pack(b"x", torvik.Mode.FORCED, -1), ValueError),
    (lambda: torvik.pack(b"x", torvik.Mode.FORCED, 1.0), TypeError),
    (lambda: torvik.pack(b"x", torvik.Mode.FORCED, "1"), TypeError),
    (lambda: torvik.unpack(LZBM, 65536), ValueError),
    (lambda: torvik.unpack(LZBM, None), TypeError),  # None is no way to ask for the header's ID
    (lambda: torvik.unpack_with_sizes(LZBM, None), TypeError),
    (lambda: torvik.unpack(LZBM, "the ID that the header records"), TypeError),
    (lambda: torvik.unpack(LZBM, -1), ValueError),
    # best is a keyword alone, and True or False.
    (lambda: torvik.pack(b"x", torvik.Mode.FORCED, 0, True), TypeError),
    (lambda: torvik.pack(b"x", best=1), TypeError),
    (lambda: torvik.pack(b"x", best="yes"), TypeError),
    (lambda: torvik.pack(b"x", best=None), TypeError),
    (lambda: torvik.pack(b"x", 0x102), ValueError),  # the C interface's option is not a mode here
    (lambda: torvik.unpack(LZBM, best=True), TypeError),
]


@pytest.mark.parametrize("call, kind", BAD_ARGUMENTS)
def test_bad_arguments_raise_the_usual_exceptions(call, kind):
    with pytest.raises(kind) as raised:
        call()
    assert not isinstance(raised.value, torvik.Error)


def test_the_edges_of_the_ranges_are_taken():
    assert torvik.read_header(torvik.pack(b"x", torvik.Mode.FORCED, 65535)).file_id == 65535
    assert torvik.read_header(torvik.pack(b"x", torvik.Mode.FORCED, 0)).file_id == 0
    assert len(torvik.unpack(torvik.pack(bytes(65536)))) == 65536
