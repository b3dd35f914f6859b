// Input files for the tests, made deterministically.
#pragma once

#include "expected_output.hpp"

#include <cstddef>
#include <cstdint>

namespace torvik::cli_test {

/// `size` bytes (up to 4352) in which no three consecutive bytes occur twice
/// and none begin with a zero byte followed by the first input byte, so no
/// part of them can be coded as a reference, not even into the zeroed start
/// of the window. They run in blocks of 256 values with a different odd
/// step in each block, starting at 1.
Bytes unrepeating_data(std::size_t size);

/// The token stream of data coded as literals alone: a flag byte with a bit
/// set per literal in front of each group of up to eight data bytes.
Bytes literal_stream(const Bytes& data);

/// `size` bytes that mix random stretches, copies of earlier stretches at
/// near and far distances (up to beyond the window), and runs of one byte,
/// so that literals and references of every length meet in one file.
/// The same seed gives the same bytes.
Bytes mixed_data(std::size_t size, std::uint32_t seed);

/// An FRBM file that expansion can rebuild byte for byte: "FR" "BM", its
/// own paragraph count, `file_id`, the sample descriptor and `payload`.
Bytes rebuildable_frbm_file(const Bytes& payload, unsigned file_id);

}  // namespace torvik::cli_test
