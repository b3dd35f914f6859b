"""The shared C library as a Python asset script loads it, through ctypes.

It must make, byte for byte, the files that the tool makes from the same
input, expand them as the tool does, and report through its statuses what
the tool reports through its messages.

    ctypes_test.py --library LIBTORVIK --tool TORVIK --version X.Y.Z
"""

import argparse
import ctypes
import pathlib
import subprocess
import sys
import tempfile
import unittest

TORVIK_OK = 0
TORVIK_ERROR_INPUT_TOO_LARGE = -1
TORVIK_ERROR_NOT_FRBM_FILE = -2
TORVIK_ERROR_NOT_NOLT_FILE = -3
TORVIK_ERROR_OUTPUT_TOO_SMALL = -4
TORVIK_ERROR_INVALID_ARGUMENT = -6
TORVIK_ERROR_HEADER_CUT_SHORT = -7
MODES = {"c": 0, "e": 1, "f": 2}  # the tool's switch and TORVIK_PACK_CUT, _AUTO, _FORCED
TORVIK_PACK_BEST = 0x100  # beside a mode: the smallest file, torvik --best
GUARD = b"\xa5"  # fills the output buffer, so that a stray write shows


class Header(ctypes.Structure):
    _fields_ = [("form", ctypes.c_int), ("file_id", ctypes.c_uint16),
                ("paragraphs", ctypes.c_uint16), ("data_size", ctypes.c_uint16)]


class ExpandedSizes(ctypes.Structure):
    _fields_ = [("payload_size", ctypes.c_uint64), ("data_size", ctypes.c_uint16),
                ("agree", ctypes.c_int)]


def load(path):
    library = ctypes.CDLL(path)
    size_p = ctypes.POINTER(ctypes.c_size_t)
    signatures = {
        "torvik_pack_bound": (ctypes.c_size_t, [ctypes.c_size_t]),
        "torvik_pack": (ctypes.c_int, [ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint16,
                                       ctypes.c_void_p, ctypes.c_size_t, size_p]),
        "torvik_unpack_with_sizes": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint16,
                                                    ctypes.c_void_p, ctypes.c_size_t, size_p,
                                                    ctypes.POINTER(ExpandedSizes)]),
        "torvik_read_header": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(Header)]),
        "torvik_version": (ctypes.c_char_p, []),
        "torvik_error_name": (ctypes.c_char_p, [ctypes.c_int]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def frbm_file(payload, file_id):
    """An FRBM file that expansion with file_id rebuilds byte for byte."""
    paragraphs = (48 + len(payload) + 15) // 16
    header = b"FRBM" + paragraphs.to_bytes(2, "little") + file_id.to_bytes(2, "little") + bytes(range(100, 140))
    return header + payload


class CInterfaceThroughCtypes(unittest.TestCase):
    library = None
    tool = None
    version = None

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def run_tool(self, switch, data, *options):
        """The tool's output file for data, and its exit status."""
        (self.path / "in.bin").write_bytes(data)
        run = subprocess.run([self.tool, *options, switch, "in.bin", "out.bin"], cwd=self.path,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (self.path / "out.bin").read_bytes(), run.returncode

    def call(self, function, *arguments, capacity):
        """Calls a packing or unpacking function with an output buffer of capacity bytes
        followed by guard bytes; gives its status, the size it set and what it wrote."""
        buffer = ctypes.create_string_buffer(GUARD * (capacity + 32), capacity + 32)
        size = ctypes.c_size_t(12345)
        status = function(*arguments, buffer, capacity, ctypes.byref(size))
        self.assertEqual(buffer.raw[capacity:], GUARD * 32, "written past the capacity")
        return status, size.value, buffer.raw[:capacity]

    def pack(self, switch, data, file_id, capacity=None, options=0):
        if capacity is None:
            capacity = self.library.torvik_pack_bound(len(data))
        return self.call(self.library.torvik_pack, MODES[switch] | options, data, len(data), file_id,
                         capacity=capacity)

    def unpack(self, data, file_id, capacity, sizes=None):
        return self.call(lambda *a: self.library.torvik_unpack_with_sizes(*a, sizes), data, len(data), file_id,
                         capacity=capacity)

    def test_each_mode_makes_the_tools_file(self):
        payload = (b"tile map " * 300) + bytes(range(256))
        frbm = frbm_file(payload, 5)
        for switch in MODES:
            with self.subTest(switch=switch):
                expected, status = self.run_tool(switch + "5", frbm)
                self.assertEqual(status, 0)
                result, size, written = self.pack(switch, frbm, 5)
                self.assertEqual(result, TORVIK_OK, self.library.torvik_error_name(result))
                self.assertEqual(written[:size], expected)

                expanded, status = self.run_tool("d5", expected)
                self.assertEqual(status, 0)
                sizes = ExpandedSizes()
                result, size, written = self.unpack(expected, 5, len(expanded), ctypes.byref(sizes))
                self.assertEqual((result, size, written), (TORVIK_OK, len(expanded), expanded))
                payload_size = len(expanded) - (48 if switch == "e" else 0)  # behind a rebuilt FRBM header
                self.assertEqual((sizes.payload_size, sizes.data_size, sizes.agree), (payload_size, payload_size, 1))
        self.assertEqual(self.run_tool("e5", frbm)[0][12:52], frbm[8:48])  # the descriptor kept

    def test_the_best_option_makes_the_tools_smallest_file(self):
        # The default takes ABC and then D to S; a literal A and then B to S
        # save a byte.
        frbm = frbm_file(b"ABCxBCDEFGHIJKLMNOPQRSABCDEFGHIJKLMNOPQRS" + b"tile map " * 300, 5)
        for switch in MODES:
            with self.subTest(switch=switch):
                expected, status = self.run_tool(switch + "5", frbm, "--best")
                self.assertEqual(status, 0)
                self.assertLess(len(expected), len(self.run_tool(switch + "5", frbm)[0]))
                result, size, written = self.pack(switch, frbm, 5, options=TORVIK_PACK_BEST)
                self.assertEqual(result, TORVIK_OK, self.library.torvik_error_name(result))
                self.assertEqual(written[:size], expected)
        # The bit above it is no option yet, and is refused.
        result, _, written = self.pack("f", frbm, 5, options=TORVIK_PACK_BEST << 1)
        self.assertEqual(result, TORVIK_ERROR_INVALID_ARGUMENT)
        self.assertEqual(written, GUARD * len(written))

    def test_an_output_too_small_gives_the_size_needed(self):
        data = b"abracadabra " * 200
        packed, _ = self.run_tool("f", data)
        for capacity in (0, 1, len(packed) - 1):
            with self.subTest(capacity=capacity):
                result, size, _ = self.pack("f", data, 0, capacity)
                self.assertEqual((result, size), (TORVIK_ERROR_OUTPUT_TOO_SMALL, len(packed)))
                result, size, _ = self.unpack(packed, 0, min(capacity, len(data) - 1))
                self.assertEqual((result, size), (TORVIK_ERROR_OUTPUT_TOO_SMALL, len(data)))

    def test_refusals_are_the_tools_refusals(self):
        too_large = bytes(65537)
        not_frbm = b"plain data, not FRBM, and long enough for a header of its own: " * 2
        frbm = frbm_file(b"tiles", 0)
        lzbm, _ = self.run_tool("e", frbm)
        cases = [
            ("too large", lambda: self.pack("f", too_large, 0, 100), "f", too_large, TORVIK_ERROR_INPUT_TOO_LARGE),
            ("cut, no FRBM file", lambda: self.pack("c", not_frbm, 0, 1000), "c", not_frbm,
             TORVIK_ERROR_NOT_FRBM_FILE),
            ("no NOLT file", lambda: self.unpack(frbm, 0, 1000), "d", frbm, TORVIK_ERROR_NOT_NOLT_FILE),
            ("cut LZBM header", lambda: self.unpack(lzbm[:51], 0, 1000), "d", lzbm[:51],
             TORVIK_ERROR_HEADER_CUT_SHORT),
        ]
        for name, call, switch, data, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_tool(switch, data)[1], 1)  # the tool refuses it too
                result, size, written = call()
                self.assertEqual((result, size), (expected, 0))
                self.assertEqual(written, GUARD * len(written), "written although refused")
        result, _, _ = self.call(self.library.torvik_pack, 7, b"x", 1, 0, capacity=100)
        self.assertEqual(result, TORVIK_ERROR_INVALID_ARGUMENT)

    def test_header_version_and_names(self):
        lzbm, _ = self.run_tool("e9", frbm_file(b"tile tile tile tile", 9))
        header = Header()
        self.assertEqual(self.library.torvik_read_header(lzbm, len(lzbm), ctypes.byref(header)), TORVIK_OK)
        self.assertEqual((header.form, header.file_id, header.paragraphs, header.data_size),
                         (1, 9, (len(lzbm) + 15) // 16, 19))
        self.assertEqual(self.library.torvik_version().decode(), self.version)
        self.assertEqual(self.library.torvik_error_name(TORVIK_ERROR_NOT_NOLT_FILE), b"TORVIK_ERROR_NOT_NOLT_FILE")
        self.assertEqual(self.library.torvik_pack_bound(65537), 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--version", required=True)
    options, rest = parser.parse_known_args()
    CInterfaceThroughCtypes.library = load(options.library)
    CInterfaceThroughCtypes.tool = options.tool
    CInterfaceThroughCtypes.version = options.version
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
