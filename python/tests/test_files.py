"""The package makes the files that the torvik tool makes, byte for byte, and
expands them as the tool does: on the corpus, on FRBM files, and at the
sizes where the rules change (the 48-byte FRBM header, the size limit)."""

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
    # test; the package gives what the stream gave, and says so.
    cut = packed[:-1]
    part = torvik.unpack_with_sizes(cut)
    assert not part.agree
    assert (part.payload_size, part.data_size) == (len(part.data), len(data))
    assert part.data == run_tool.convert("d", cut)
    (run_tool.folder / "cut.nlt").write_bytes(cut)
    assert run_tool.run("-q", "t", "cut.nlt").returncode == 1

    # Bytes behind the stream are more tokens: the file expands to more than
    # it records, here far more than any NOLT file holds, and the package
    # makes room for all of it.
    longest_references = (bytes([0]) + bytes([0x00, 0x0F]) * 8) * 1000
    for longer in (packed + longest_references, torvik.pack(b"x")[:12] + longest_references):
        more = torvik.unpack_with_sizes(longer)
        assert not more.agree
        assert more.data == run_tool.convert("d", longer)
        assert len(more.data) > 65536 + 48
