// The constants of the token stream and of the sliding window it is built
// on, which the encoder and the decoder share.
//
// A reference in the stream names an absolute ring position, not a distance,
// so the window's starting state is part of the format: every coding run
// begins with all of it zeroed and stores its first byte at START_POS.
// Input that begins with zero bytes can therefore be coded as a reference
// into the zeroed region straight away.
#pragma once

#include <cstdint>

namespace torvik::lzss {

/// Ring positions in the window; positions are 12-bit numbers.
inline constexpr int WINDOW_SIZE = 4096;
/// Longest reference, and the encoder's look-ahead length.
inline constexpr int MAX_MATCH = 18;
/// Shortest reference; shorter repeats go out as literals.
inline constexpr int MIN_MATCH = 3;
/// Ring position at which the first byte of a run is stored.
inline constexpr int START_POS = WINDOW_SIZE - MAX_MATCH;
/// All position arithmetic is modulo WINDOW_SIZE.
inline constexpr int POSITION_MASK = WINDOW_SIZE - 1;

/// The longest token stream that `data_size` input bytes can give: every
/// byte a literal, and a flag byte for each eight of them, that is
/// data_size + ceil(data_size / 8). Exact for every size up to 2^63, far
/// beyond any buffer.
constexpr std::uint64_t max_encoded_size(std::uint64_t data_size)
{
    return data_size + data_size / 8 + (data_size % 8 != 0 ? 1 : 0);
}

/// The most data that a token stream of `stream_size` bytes can expand to:
/// every group a flag byte and eight longest references (17 bytes giving
/// 144), and in a last group cut short as many longest references as its
/// bytes hold, with a literal in a byte left over (a reference cut in half
/// gives nothing). The largest uint64_t for a stream so long (beyond 2^61
/// bytes, far beyond any buffer) that the sum would not fit.
constexpr std::uint64_t max_decoded_size(std::uint64_t stream_size)
{
    constexpr std::uint64_t GROUP_BYTES = 1 + 8 * 2;
    constexpr std::uint64_t GROUP_EXPANSION = 8 * MAX_MATCH;
    const std::uint64_t groups = stream_size / GROUP_BYTES;
    if (groups > (UINT64_MAX - GROUP_EXPANSION) / GROUP_EXPANSION) {
        return UINT64_MAX;
    }
    const std::uint64_t rest = stream_size % GROUP_BYTES;
    const std::uint64_t items = rest == 0 ? 0 : rest - 1;  // the bytes behind the last flag byte
    return groups * GROUP_EXPANSION + items / 2 * MAX_MATCH + items % 2;
}

}  // namespace torvik::lzss
