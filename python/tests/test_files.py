"""The package makes the files that the torvik tool makes, byte for byte, and
expands them as the tool does: on the corpus, on FRBM files, and at the
sizes where the rules change (the 48-byte FRBM header, the size limit)."""

import pickle

import pytest

import torvik
from conftest import corpus_inputs, frbm_file

MODES = {"c": torvik.Mode.CUT, "e": torvik.Mode.AUTO, "f": torvik.Mode.FORCED}


def inputs():
    """Each corpus input as it is, and wrapped as an FRBM file (within the
    size limit), so that every mode has something to take; and inputs at
    the edges of the rules."""
    cases = []
    for name, data in corpus_inputs():
        cases.append((name, data))
        cases.append((f"{name} as FRBM", frbm_file(data[: 65536 - 48], 7)))
    cases += [
        ("empty", b""),
        ("one byte", b"x"),
        ("47 bytes with BM", b"FRBM" + bytes(43)),
        ("FRBM header alone", frbm_file(b"", 7)),
        ("FRBM header and one byte", frbm_file(b"z", 7)),
        ("largest input", bytes(range(256)) * 256),
        ("one byte too large", bytes(65537)),
    ]
    return cases


@pytest.mark.parametrize("best", [False, True], ids=["default", "best"])
@pytest.mark.parametrize("name, data", inputs(), ids=[name for name, _ in inputs()])
def test_every_mode_makes_and_expands_the_tools_file(run_tool, name, data, best):
    # The smallest file is the one that the tool writes with --best, and no
    # larger than the default one; the default file is made without naming
    # best at all.
    options, keywords = (["--best"], {"best": True}) if best else ([], {})
    for switch, mode in MODES.items():
        expected = run_tool.convert(f"{switch}7", data, *options)
        if expected is None:
            with pytest.raises(torvik.Error):
                torvik.pack(data, mode, 7, **keywords)
            continue
        packed = torvik.pack(data, mode, 7, **keywords)
        assert packed == expected, f"mode {mode}"
        if best:
            assert len(packed) <= len(torvik.pack(data, mode, 7)), f"mode {mode}"
        assert torvik.unpack(packed, 7) == run_tool.convert("d7", packed), f"mode {mode}"


def test_each_mode_treats_an_frbm_file_as_the_tool_does():
    payload = b"tile map " * 300
    frbm = frbm_file(payload, 5)
    # Cut drops the header, Auto keeps its descriptor and rebuilds it, Forced
    # keeps the whole file as data.
    assert torvik.unpack(torvik.pack(frbm, torvik.Mode.CUT, 5), 5) == payload
    assert torvik.unpack(torvik.pack(frbm, torvik.Mode.AUTO, 5), 5) == frbm
    assert torvik.unpack(torvik.pack(frbm, torvik.Mode.FORCED, 5), 5) == frbm
    assert torvik.pack(frbm, torvik.Mode.AUTO, 5)[12:52] == frbm[8:48]
    # The ID goes into the rebuilt header: another ID, another file.
    assert torvik.unpack(torvik.pack(frbm, torvik.Mode.AUTO, 5), 9)[6:8] == (9).to_bytes(2, "little")
    # The defaults: Forced, the ID 0, and the default stream.
    assert torvik.pack(frbm) == torvik.pack(frbm, torvik.Mode.FORCED, 0)


@pytest.mark.parametrize("file_id", [0, 5, 65535])
def test_an_frbm_file_comes_back_with_the_id_of_its_header_by_default(run_tool, file_id):
    # The tool's d rebuilds the header with the ID given to it, 0 when none
    # is; the package's default is the one that the NOLT header records, so
    # that a round trip without an ID gives the FRBM file back.
    frbm = frbm_file(b"tile map " * 300, file_id)
    packed = torvik.pack(frbm, torvik.Mode.AUTO, file_id)
    assert torvik.unpack(packed) == frbm
    assert torvik.unpack_with_sizes(packed).data == frbm
    assert torvik.unpack(packed, torvik.HEADER_ID) == frbm
    assert torvik.unpack(packed, file_id=torvik.HEADER_ID) == frbm
    assert torvik.unpack(packed) == run_tool.convert(f"d{file_id}", packed)
    # An ID given still wins, 0 among them.
    other = (file_id + 1) % 65536
    assert torvik.unpack(packed, other) == run_tool.convert(f"d{other}", packed)
    assert torvik.unpack(packed, file_id=0) == run_tool.convert("d", packed)
    assert torvik.unpack(packed, other)[6:8] == other.to_bytes(2, "little")
    assert torvik.pack(frbm, best=False) == torvik.pack(frbm)
    assert torvik.pack(frbm, mode=torvik.Mode.AUTO, file_id=5) == torvik.pack(frbm, torvik.Mode.AUTO, 5)
    assert torvik.pack(frbm, 1, 5) == torvik.pack(frbm, torvik.Mode.AUTO, 5)


def test_read_header_says_what_the_header_records():
    payload = b"tile tile tile tile"
    lzbm = torvik.pack(frbm_file(payload, 9), torvik.Mode.AUTO, 9)
    header = torvik.read_header(lzbm)
    assert header == torvik.Header(torvik.Form.LZBM, 9, (len(lzbm) + 15) // 16, len(payload))
    assert (header.form, header.file_id, header.paragraphs, header.data_size) == (
        torvik.Form.LZBM, 9, (len(lzbm) + 15) // 16, len(payload))
    assert torvik.read_header(lzbm[:52]) == header  # the header alone will do
    largest = torvik.pack(bytes(65536), torvik.Mode.FORCED, 65535)
    assert torvik.read_header(largest) == torvik.Header(torvik.Form.LZDT, 65535, (len(largest) + 15) // 16, 0)
    # A record: compared by value, shown by its fields, never changed.
    assert hash(header) == hash(torvik.read_header(lzbm))
    assert repr(header) == f"Header(form=<Form.LZBM: 1>, file_id=9, paragraphs={header.paragraphs}, data_size=19)"
    with pytest.raises(AttributeError):
        header.file_id = 3
    with pytest.raises(AttributeError):
        del header.form


def test_sizes_say_whether_the_file_expanded_as_recorded(run_tool):
    data = b"ABCABCABCABC" * 50
    packed = torvik.pack(data)
    whole = torvik.unpack_with_sizes(packed)
    assert whole == torvik.Unpacked(data, len(data), len(data), True)

    # Cut short, the file gives less than it records, and the tool fails its
    # test; unpack refuses it, with what the stream gave, and
    # unpack_with_sizes gives that and says so.
    cut = packed[:-1]
    part = torvik.unpack_with_sizes(cut)
    assert not part.agree
    assert (part.payload_size, part.data_size) == (len(part.data), len(data))
    assert part.data == run_tool.convert("d", cut)
    (run_tool.folder / "cut.nlt").write_bytes(cut)
    assert run_tool.run("-q", "t", "cut.nlt").returncode == 1
    with pytest.raises(torvik.SizeMismatchError) as raised:
        torvik.unpack(cut)
    assert (raised.value.payload_size, raised.value.data_size, raised.value.data) == (
        part.payload_size, len(data), part.data)

    # Bytes behind the stream are more tokens: the file expands to more than
    # it records, here far more than any NOLT file holds, and the package
    # makes room for all of it.
    longest_references = (bytes([0]) + bytes([0x00, 0x0F]) * 8) * 1000
    for longer in (packed + longest_references, torvik.pack(b"x")[:12] + longest_references):
        more = torvik.unpack_with_sizes(longer)
        assert not more.agree
        assert more.data == run_tool.convert("d", longer)
        assert len(more.data) > 65536 + 48
        with pytest.raises(torvik.SizeMismatchError, match="more than the 65,536") as raised:
            torvik.unpack(longer)
        assert raised.value.data == more.data


def frbm_half(size):
    """An LZBM file of an FRBM file with a payload of `size` bytes, cut to its
    header and half its stream."""
    packed = torvik.pack(frbm_file(bytes(range(256)) * (size // 256) + b"tile" * (size % 256 // 4), 3),
                         torvik.Mode.AUTO, 3)
    return packed[:52 + (len(packed) - 52) // 2]


# Each file whose stream gives another size than its header records, and
# what the tool's t says of it: the sizes disagree where it fails.
DISAGREEING = [
    ("an LZDT file cut short", lambda: torvik.pack(b"ABCABCABCABC" * 50)[:-7]),
    ("an LZBM file cut short", lambda: frbm_half(42002 - 48)),
    ("an LZDT header alone, recording data", lambda: torvik.pack(b"data")[:12]),
    ("a 65,536-byte payload recorded as 0, cut short", lambda: torvik.pack(bytes(range(256)) * 256)[:-1]),
    ("a stream that runs 65,536 bytes past a recorded 0",
     lambda: torvik.pack(bytes(65536)) + bytes([0]) + bytes([0x00, 0x0F]) * 8),
    # 455 groups of eight 18-byte references and one of 16 bytes: 65,536
    # bytes more, so that the low 16 bits are the recorded 0 again.
    ("a stream of twice 65,536 bytes, its low 16 bits the recorded 0",
     lambda: torvik.pack(bytes(65536)) + (bytes([0]) + bytes([0x00, 0x0F]) * 8) * 455 + bytes([0, 0x00, 0x0D])),
]


@pytest.mark.parametrize("name, made", DISAGREEING, ids=[name for name, _ in DISAGREEING])
def test_unpack_refuses_a_file_whose_sizes_disagree(run_tool, name, made):
    damaged = made()
    (run_tool.folder / "damaged.nlt").write_bytes(damaged)
    assert run_tool.run("-q", "t", "damaged.nlt").returncode == 1
    with pytest.raises(torvik.SizeMismatchError) as raised:
        torvik.unpack(damaged)
    error = raised.value
    # A refusal of its own, not a kind of file that is no NOLT file, which
    # carries what the stream gave.
    assert isinstance(error, torvik.Error) and not isinstance(error, torvik.NotNoltFileError)
    sizes = torvik.unpack_with_sizes(damaged)
    assert not sizes.agree
    assert (error.payload_size, error.data_size, error.data) == (sizes.payload_size, sizes.data_size, sizes.data)
    assert error.data == run_tool.convert(f"d{torvik.read_header(damaged).file_id}", damaged)
    assert f"{error.payload_size:,} bytes" in str(error)
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is torvik.SizeMismatchError
    assert (again.payload_size, again.data_size, again.data, str(again), again.status, again.name) == (
        error.payload_size, error.data_size, error.data, str(error), 0, "TORVIK_OK")


def test_a_record_shows_a_long_file_by_its_start_and_length():
    data = bytes(range(200)) * 100
    shown = repr(torvik.unpack_with_sizes(torvik.pack(data)))
    assert shown == (f"Unpacked(data={data[:16]!r}...(20,000 bytes), payload_size=20000, data_size=20000, "
                     f"agree=True)")
    short = torvik.unpack_with_sizes(torvik.pack(b"tiles"))
    assert repr(short) == "Unpacked(data=b'tiles', payload_size=5, data_size=5, agree=True)"
    for record in (short, torvik.read_header(torvik.pack(b"tiles", torvik.Mode.FORCED, 9))):
        assert pickle.loads(pickle.dumps(record)) == record
