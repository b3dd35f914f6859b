// Expanding a token stream.
//
// The stream is a sequence of groups: one flag byte, then up to eight items,
// described by its bits from the least significant up. A set bit is a literal
// (one data byte); a clear bit is a reference of two bytes:
//
//     first byte   position bits 7-0
//     second byte  position bits 11-8 (high nibble), length - 3 (low nibble)
//
// The position is an absolute ring position. The stream has no end marker:
// it ends where its source ends, at whatever byte that happens.
//
// A source or sink may throw to stop a run: the exception reaches the caller
// unchanged, and nothing more is written after it.
#pragma once

#include "torvik/export.hpp"
#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

/// Decodes every byte of `source` and writes the expanded data to `sink`.
/// Any byte sequence decodes: positions, lengths and a cut final item are
/// taken as they come. Returns the number of bytes written.
TORVIK_LZSS_API std::uint64_t decode_stream(ByteSource& source, ByteSink& sink);

/// Expands a token stream held in memory.
TORVIK_LZSS_API std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream);

/// Expands a token stream held in memory behind what `data` already holds,
/// which the stream cannot see: its references reach only the bytes it
/// expands to and the window's zeroed start. Decodes straight into `data`,
/// which grows as it needs: `stream` must not lie in `data`'s own storage.
TORVIK_LZSS_API void decode(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& data);

}  // namespace torvik::lzss
