// The encoder's copy of the sliding window, shared with its match-finding
// trees.
#pragma once

#include "torvik/lzss/format.hpp"

#include <array>
#include <cstdint>

namespace torvik::lzss {

/// The ring followed by MAX_MATCH - 1 mirror bytes: the encoder keeps
/// window[WINDOW_SIZE + k] equal to window[k] for k < MAX_MATCH - 1, so the
/// MAX_MATCH-byte string at any ring position is contiguous in memory.
using Window = std::array<std::uint8_t, WINDOW_SIZE + MAX_MATCH - 1>;

}  // namespace torvik::lzss
