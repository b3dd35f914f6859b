// The suites' shared test data, as the command-line tests hold bytes.
#pragma once

#include "expected_output.hpp"
#include "test_data.hpp"
#include "worked_streams.hpp"

#include <cstddef>
#include <cstdint>

namespace torvik::cli_test {

/// `size` bytes that mix random stretches, copies of earlier stretches at
/// near and far distances (up to beyond the window), and runs of one byte,
/// so that literals and references of every length meet in one file. The
/// same seed gives the same bytes.
inline Bytes mixed_data(std::size_t size, std::uint32_t seed)
{
    return test::as_string(test::make_data(test::DataKind::Mixed, size, seed));
}

/// `size` bytes (at most test::UNREPEATED_MAX) of which no part can be coded
/// as a reference, not even into the zeroed start of the window.
inline Bytes unrepeated_data(std::size_t size)
{
    return test::as_string(test::unrepeated_bytes(size));
}

/// The token stream of data coded as literals alone.
inline Bytes literal_stream(const Bytes& data)
{
    return test::as_string(test::literal_stream(test::as_vector(data)));
}

/// Bytes that a NOLT file of `groups` groups of eight longest references
/// expands to: 144 a group, from the 17 bytes of a flag byte and eight
/// references to ring position 4078, where the window's zeros are.
constexpr std::uint64_t reference_groups_size(std::size_t groups)
{
    return std::uint64_t{groups} * 144;
}

/// That NOLT file, in LZDT form: far larger an expansion than compression
/// ever makes, as the header's low 16 bits of its size cannot tell.
inline Bytes reference_groups_file(std::size_t groups)
{
    Bytes group = bytes({0x00});  // the flag byte: eight references
    for (int item = 0; item < 8; ++item) {
        group += bytes({0xEE, 0xFF});  // ring position 4078, 18 bytes
    }
    Bytes file = lzdt_header(0, 0, static_cast<unsigned>(reference_groups_size(groups) & 0xFFFF));
    file.reserve(file.size() + groups * group.size());
    for (std::size_t i = 0; i < groups; ++i) {
        file += group;
    }
    return file;
}

}  // namespace torvik::cli_test
