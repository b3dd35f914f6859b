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

}  // namespace torvik::cli_test
