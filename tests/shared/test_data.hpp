// Test data, made deterministically: the same arguments give the same bytes
// with every compiler, on every platform, in every run, so a failure can be
// replayed from what its message says.
#pragma once

#include "test_bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <random>

namespace torvik::test {

/// Reproducible randomness: std::mt19937's output is fixed by the standard,
/// and using it without the library's distributions keeps the data the same
/// with every compiler.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : engine_(seed) {}

    /// A number from 0 to bound - 1; bound must be at least 1.
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(engine_()) % bound; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(engine_() >> 24); }

private:
    std::mt19937 engine_;
};

/// Kinds of input that stress different parts of the encoder.
enum class DataKind {
    Zeros,       // matches into the zeroed window and full matches everywhere
    Random,      // hardly any match: the literal path and the worst size
    FewSymbols,  // random over 2 to 4 symbols, 0x00 among them: deep trees, many ties
    Text,        // words and separators: typical mixed items
    Runs,        // runs of one byte: overlapping copies and full matches
    Periodic,    // repeats of one short period, now and then changed: long copies that
                 // break off, and strings whose first eight bytes match while the rest differ
    Mixed,       // random stretches, runs, and copies from near and far (beyond the
                 // window too), so that literals and references of every length meet
};

const char* kind_name(DataKind kind);

/// `size` bytes of the given kind; the same arguments give the same bytes.
ByteVector make_data(DataKind kind, std::size_t size, std::uint32_t seed);

/// Longest input that unrepeated_bytes() can make.
inline constexpr std::size_t UNREPEATED_MAX = 22000;

/// Bytes in which no three consecutive bytes occur twice and none is 0x00,
/// so nothing in them can be coded as a reference, not even into the zeroed
/// window. The bytes alternate between a high value (0xC9 to 0xFF, counting
/// up slowly) and a low value (0x01 to 0xC8, counting up fast), so each
/// three-byte string names its place uniquely. At most UNREPEATED_MAX bytes.
ByteVector unrepeated_bytes(std::size_t size);

/// The token stream of data coded as literals alone: a flag byte with a bit
/// set per literal in front of each group of up to eight data bytes.
ByteVector literal_stream(std::span<const std::uint8_t> data);

}  // namespace torvik::test
