// Helpers of the codec tests: an observer that records what the encoder
// reports, a plain decoder, a parser that turns an encoder's stream back
// into items, and a short account of the first difference between two buffers. Byte literals,
// test data and the hand-worked streams come from the suites' shared ones.
#pragma once

#include "test_data.hpp"
#include "torvik/lzss/encoder.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::lzss::test {

using Bytes = torvik::test::ByteVector;
// The helpers and data that every suite shares, taken in by name so that
// the codec's tests read as if they were their own.
using torvik::test::bytes;
using torvik::test::DataKind;
using torvik::test::filled;
using torvik::test::hex;
using torvik::test::join;
using torvik::test::kind_name;
using torvik::test::make_data;
using torvik::test::Rng;
using torvik::test::to_hex;
using torvik::test::unrepeated_bytes;
using torvik::test::UNREPEATED_MAX;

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

/// The plainest reading of a stream: a ring of 4096 bytes, one item at a
/// time, each copied byte stored before the next is read, stopping where the
/// stream does. The decoder under test takes whole groups at a time and
/// keeps its history in its output buffer; on any stream the two must
/// agree, and every stream an encoder writes must give back its data here.
Bytes decode_item_by_item(std::span<const std::uint8_t> stream);

/// Splits an encoder's stream into items. Beyond what any decoder accepts,
/// an encoder's stream ends exactly behind an item (no cut reference, no
/// flag byte without items) and leaves the flag bits of the missing items
/// of its last group clear; anything else is reported as a defect.
ParsedStream parse_encoder_stream(std::span<const std::uint8_t> stream);

}  // namespace torvik::lzss::test
