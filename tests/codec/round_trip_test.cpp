// Whatever goes into the encoder must come out of the decoder unchanged,
// at every size: the edges of the first fill (18), the first complete group,
// the window (4078, 4096) and the largest input the tool accepts (65536)
// are swept one byte either side, since faults in the ring arithmetic, the
// mirror bytes or the end of the input show only at such sizes. The decoder
// is also fed cut and random streams: it must stop cleanly anywhere, never
// hold back bytes it has already decoded, and agree with a plain
// item-by-item reading of the stream.

#include "codec_test_support.hpp"
#include "test_sink.hpp"
#include "test_source.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace torvik::lzss::test {
namespace {

std::vector<std::size_t> sizes_around_edges()
{
    constexpr std::size_t edges[] = {0, 1, 8, 17, 18, 19, 36, 48, 4078, 4095, 4096, 4097, 65535, 65536};
    std::vector<std::size_t> sizes;
    for (const std::size_t edge : edges) {
        for (const std::size_t size : {edge - 1, edge, edge + 1}) {
            if (edge == 0 && size != 0 && size != 1) {
                continue;  // edge - 1 wrapped around
            }
            if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
                sizes.push_back(size);
            }
        }
    }
    sizes.push_back(100000);
    sizes.push_back(262147);
    return sizes;
}

class RoundTripTest : public ::testing::TestWithParam<DataKind> {};

TEST_P(RoundTripTest, DecodeGivesBackWhatWasEncoded)
{
    for (const std::size_t size : sizes_around_edges()) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const Bytes data = make_data(GetParam(), size, static_cast<std::uint32_t>(size));
        const Bytes stream = encode(data);
        EXPECT_EQ(first_difference(data, decode(stream)), "");

        // A literal costs one byte and a reference two for at least three,
        // plus a flag byte per eight items: never more than literals alone.
        EXPECT_LE(stream.size(), size + (size + 7) / 8);
        EXPECT_EQ(stream.empty(), data.empty());
        EXPECT_EQ(parse_encoder_stream(stream).defect, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTripTest,
                         ::testing::Values(DataKind::Zeros, DataKind::Random, DataKind::FewSymbols, DataKind::Text,
                                           DataKind::Runs),
                         [](const auto& test_case) { return std::string(kind_name(test_case.param)); });

bool is_prefix(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Decoding never looks ahead of the item it is on: a stream cut anywhere
// yields a beginning of the data, and losing the last byte of an encoder's
// stream always loses data (its last byte belongs to its last item).
TEST(CutStreams, EveryCutYieldsABeginningOfTheData)
{
    for (const DataKind kind : {DataKind::Text, DataKind::FewSymbols, DataKind::Runs}) {
        SCOPED_TRACE(kind_name(kind));
        const Bytes data = make_data(kind, 700, 7);
        const Bytes stream = encode(data);
        for (std::size_t cut = 0; cut < stream.size(); ++cut) {
            const Bytes part = decode(std::span(stream).first(cut));
            ASSERT_TRUE(is_prefix(part, data)) << "cut at " << cut << " of " << stream.size();
            if (cut + 1 == stream.size()) {
                EXPECT_LT(part.size(), data.size());
            }
        }
    }
}

/// A stream no encoder writes: random flags, literals and references, the
/// references often close behind the write position (overlapping copies),
/// at it (4096 back) or anywhere in the ring (often not written yet). With
/// `literal_stretches`, runs of up to 40 groups of eight literals, as
/// incompressible data gives, come between them.
Bytes random_stream(Rng& rng, std::size_t items, bool literal_stretches = false)
{
    Bytes stream;
    int write_pos = START_POS;
    std::size_t flag_at = 0;
    std::size_t literal_groups_left = 0;
    for (std::size_t item = 0; item < items; ++item) {
        if (item % 8 == 0) {
            flag_at = stream.size();
            stream.push_back(0);
            if (literal_groups_left > 0) {
                --literal_groups_left;
            } else if (literal_stretches && rng.below(3) == 0) {
                literal_groups_left = rng.below(40);
            }
        }
        if (literal_groups_left > 0 || rng.below(3) == 0) {
            stream[flag_at] = static_cast<std::uint8_t>(stream[flag_at] | (1U << (item % 8)));
            stream.push_back(rng.byte());
            write_pos = (write_pos + 1) & POSITION_MASK;
            continue;
        }
        int back = 0;
        switch (rng.below(4)) {
        case 0:
            back = static_cast<int>(rng.below(20));  // 0 names the write position itself
            break;
        case 1:
            back = WINDOW_SIZE - 1 - static_cast<int>(rng.below(20));
            break;
        default:
            back = static_cast<int>(rng.below(static_cast<std::uint32_t>(WINDOW_SIZE)));
            break;
        }
        const int position = (write_pos - back) & POSITION_MASK;
        const int length_code = static_cast<int>(rng.below(16));
        stream.push_back(static_cast<std::uint8_t>(position & 0xFF));
        stream.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | length_code));
        write_pos = (write_pos + length_code + MIN_MATCH) & POSITION_MASK;
    }
    return stream;
}

/// The three ways of decoding, each of which must give the plain decoding:
/// into a new vector, behind bytes already in a vector (which the stream
/// must not see), and from a source in pieces to a sink.
struct DecodeWay {
    const char* name;
    Bytes (*run)(std::span<const std::uint8_t> stream);
};

constexpr DecodeWay DECODE_WAYS[] = {
    {"in memory", [](std::span<const std::uint8_t> stream) { return decode(stream); }},
    {"behind other bytes",
     [](std::span<const std::uint8_t> stream) {
         // Bytes that differ from the zeros of the window's start, so that a
         // reference that read them would give other data.
         Bytes data(5000, 0xA5);
         decode(stream, data);
         EXPECT_TRUE(std::all_of(data.begin(), data.begin() + 5000, [](std::uint8_t byte) { return byte == 0xA5; }));
         return Bytes(data.begin() + 5000, data.end());
     }},
    {"as a stream",
     [](std::span<const std::uint8_t> stream) {
         torvik::test::TestSource source(stream);
         source.in_chunks_of(7001);
         torvik::test::CollectingSink sink;
         const std::uint64_t count = decode_stream(source, sink);
         EXPECT_EQ(count, sink.written.size());
         return sink.written;
     }},
};

// Long streams, so that whole groups, the refills of the input, the
// flushes of the output (with the history kept across them), the growth
// of an output in memory and stretches of literal groups, which go two at
// a time, are all met, and cut anywhere, so that the change
// to item-by-item decoding near the end is met at every kind of item, on
// either side of the first WINDOW_SIZE bytes, which the in-memory decoder
// makes behind the window's zeros and then copies out.
TEST(DecoderAgreement, GroupDecodingMatchesItemByItemDecoding)
{
    Rng rng(1771);
    for (int trial = 0; trial < 160; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::size_t items = trial < 6 ? 40000 : trial < 60 ? rng.below(3000) : 400 + rng.below(600);
        const Bytes stream = random_stream(rng, items, trial % 2 == 1);
        const std::size_t cut = stream.size() - std::min<std::size_t>(stream.size(), rng.below(40));
        const auto part = std::span(stream).first(cut);
        const Bytes expected = decode_item_by_item(part);
        for (const DecodeWay& way : DECODE_WAYS) {
            SCOPED_TRACE(way.name);
            ASSERT_EQ(first_difference(expected, way.run(part)), "") << "stream of " << cut << " bytes";
        }
    }
}

// Any bytes are a stream. Decoding random bytes must end without reading
// or writing outside its buffers (the sanitizers watch), each stream byte
// yields at most nine data bytes (two for a reference of 18), and a longer
// stream only adds to what its beginning gave.
TEST(CutStreams, RandomBytesDecodeAndGrowOnlyAtTheEnd)
{
    Rng rng(20240613);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Bytes stream(rng.below(300));
        for (std::uint8_t& byte : stream) {
            byte = rng.byte();
        }
        const Bytes whole = decode(stream);
        for (const DecodeWay& way : DECODE_WAYS) {
            SCOPED_TRACE(way.name);
            EXPECT_EQ(first_difference(decode_item_by_item(stream), way.run(stream)), "");
        }
        EXPECT_LE(whole.size(), 9 * stream.size());
        const std::size_t cut = stream.empty() ? 0 : rng.below(static_cast<std::uint32_t>(stream.size()));
        EXPECT_TRUE(is_prefix(decode(std::span(stream).first(cut)), whole)) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace torvik::lzss::test
