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

}  // namespace torvik::lzss
