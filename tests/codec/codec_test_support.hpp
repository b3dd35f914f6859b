// Helpers shared by the codec tests: byte literals written the way the
// format's examples are (hexadecimal pairs), an observer that records what
// the encoder reports, a parser that turns an encoder's stream back into
// items, and deterministic test data.
#pragma once

#include "torvik/lzss/encoder.hpp"

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::lzss::test {

using Bytes = std::vector<std::uint8_t>;

/// The bytes of a text, as written (no terminating zero).
Bytes bytes(std::string_view text);

/// Bytes written as hexadecimal pairs separated by blanks, "07 41 EE F6".
Bytes hex(std::string_view pairs);

/// The reverse of hex(), so that failing byte comparisons print readably.
std::string to_hex(std::span<const std::uint8_t> data);

/// `count` copies of `byte`.
Bytes filled(std::size_t count, std::uint8_t byte);

/// Joins byte sequences in order.
Bytes join(std::initializer_list<std::span<const std::uint8_t>> parts);

/// Empty when `actual` equals `expected`; otherwise a short description of
/// the first difference. Large buffers are compared this way so that a
/// failure prints one line instead of megabytes.
std::string first_difference(std::span<const std::uint8_t> expected,
                             std::span<const std::uint8_t> actual);

/// Keeps every report of one encoding run.
class RecordingObserver final : public EncodeObserver {
public:
    void progress(std::uint64_t bytes_in) override { progress_counts.push_back(bytes_in); }
    void finished(const EncodeStats& stats) override { finished_stats.push_back(stats); }

    std::vector<std::uint64_t> progress_counts;  // every progress report, in order
    std::vector<EncodeStats> finished_stats;     // every final report (at most one is right)
};

/// One item of a token stream.
struct Token {
    bool is_literal = false;   // a literal byte, else a reference
    std::uint8_t literal = 0;  // the byte of a literal
    int position = 0;          // ring position a reference names
    int length = 0;            // bytes a reference stands for, 3 to 18
};

/// The items of a stream, or the first way in which it is not a stream the
/// encoder may write.
struct ParsedStream {
    std::vector<Token> tokens;  // items in stream order
    std::string defect;         // empty for a well-formed encoder stream
};

/// Splits an encoder's stream into items. Beyond what any decoder accepts,
/// an encoder's stream ends exactly behind an item (no cut reference, no
/// flag byte without items) and leaves the flag bits of the missing items
/// of its last group clear; anything else is reported as a defect.
ParsedStream parse_encoder_stream(std::span<const std::uint8_t> stream);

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
};

const char* kind_name(DataKind kind);

/// `size` bytes of the given kind; the same arguments give the same bytes.
Bytes make_data(DataKind kind, std::size_t size, std::uint32_t seed);

/// Longest input that unrepeated_bytes() can make.
inline constexpr std::size_t UNREPEATED_MAX = 22000;

/// Bytes in which no three consecutive bytes occur twice and none is 0x00,
/// so nothing in them can be coded as a reference, not even into the zeroed
/// window. The bytes alternate between a high value (0xC9 to 0xFF, counting
/// up slowly) and a low value (0x01 to 0xC8, counting up fast), so each
/// three-byte string names its place uniquely. At most UNREPEATED_MAX bytes.
Bytes unrepeated_bytes(std::size_t size);

}  // namespace torvik::lzss::test
