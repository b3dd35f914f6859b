// The sliding window that the encoder, the match-finding trees and the
// decoder share, and the constants of the token stream built on it.
//
// A reference in the stream names an absolute ring position, not a distance,
// so the window's starting state is part of the format: every coding run
// begins with all of it zeroed and stores its first byte at START_POS.
// Input that begins with zero bytes can therefore be coded as a reference
// into the zeroed region straight away.
#pragma once

#include <array>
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

/// The ring followed by MAX_MATCH - 1 mirror bytes: the encoder keeps
/// window[WINDOW_SIZE + k] equal to window[k] for k < MAX_MATCH - 1, so the
/// MAX_MATCH-byte string at any ring position is contiguous in memory.
using Window = std::array<std::uint8_t, WINDOW_SIZE + MAX_MATCH - 1>;

}  // namespace torvik::lzss
