// The hand-worked token streams through the codec: the encoder must write
// exactly these bytes, and the decoder must give the data back, also from
// the streams that no encoder writes. Then the decoder's window at its
// edges, and the streaming interface in pieces.

#include "codec_test_support.hpp"
#include "memory_io.hpp"
#include "test_source.hpp"
#include "worked_streams.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace torvik::lzss::test {
namespace {

using torvik::test::decoder_only_streams;
using torvik::test::encoder_streams;
using torvik::test::WorkedStream;

std::string name_of(const ::testing::TestParamInfo<WorkedStream>& test_case)
{
    return test_case.param.name;
}

class EncoderStreamTest : public ::testing::TestWithParam<WorkedStream> {};

TEST_P(EncoderStreamTest, EncoderWritesExactlyTheseBytes)
{
    EXPECT_EQ(to_hex(encode(GetParam().data)), to_hex(GetParam().stream));
}

TEST_P(EncoderStreamTest, DecoderRestoresTheData)
{
    EXPECT_EQ(to_hex(decode(GetParam().stream)), to_hex(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(Examples, EncoderStreamTest, ::testing::ValuesIn(encoder_streams()), name_of);

// Streams only the decoder meets: every byte sequence must decode.
class DecoderOnlyStreamTest : public ::testing::TestWithParam<WorkedStream> {};

TEST_P(DecoderOnlyStreamTest, DecoderTakesTheStreamAsItComes)
{
    EXPECT_EQ(to_hex(decode(GetParam().stream)), to_hex(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderOnlyStreamTest, ::testing::ValuesIn(decoder_only_streams()), name_of);

// A reference whose position equals the write position after the ring has
// been filled once yields the bytes written 4096 positions earlier, not
// zeros: the decoder reads each byte before it stores over it. Checked as
// the stream's last item and with further groups behind it, since the
// decoder treats the end of a stream apart from whole groups.
TEST(DecoderWindow, PositionAtWritePositionRepeatsTheWholeRingBack)
{
    // The ring's worth of literals, then seven literals that share a group
    // with the reference, then two more groups of literals.
    Bytes data(WINDOW_SIZE + 7 + 16);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    const auto literal_groups = [&](std::size_t from, std::size_t to) {
        Bytes groups;
        for (std::size_t i = from; i < to; i += 8) {
            groups.push_back(0xFF);
            groups.insert(groups.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                          data.begin() + static_cast<std::ptrdiff_t>(i + 8));
        }
        return groups;
    };
    const Bytes ring = literal_groups(0, WINDOW_SIZE);
    const auto ring_data = std::span(data).first(WINDOW_SIZE);
    const auto copied = ring_data.first(MAX_MATCH);
    const auto group_literals = std::span(data).subspan(WINDOW_SIZE, 7);
    const auto more_data = std::span(data).subspan(WINDOW_SIZE + 7);

    // After 4096 literals the write position is back at 4078: (4078, 18).
    const Bytes at_end = join({ring, hex("00 EE FF")});
    EXPECT_EQ(first_difference(join({ring_data, copied}), decode(at_end)), "");

    // Flag byte FE: the reference first, then seven literals.
    const Bytes followed =
        join({ring, hex("FE EE FF"), group_literals, literal_groups(WINDOW_SIZE + 7, data.size())});
    EXPECT_EQ(first_difference(join({ring_data, copied, group_literals, more_data}), decode(followed)), "");
}

// Each run starts from a zeroed window and empty trees, so what an earlier
// run left behind must not change the bytes of a later one.
TEST(CodingRuns, EachRunStartsFromTheSameState)
{
    const Bytes noisy = make_data(DataKind::Random, 5000, 1);
    const Bytes noisy_stream = encode(noisy);
    EXPECT_EQ(first_difference(noisy, decode(noisy_stream)), "");

    // Between two runs on the same noisy data, every hand-worked stream.
    for (const WorkedStream& worked : encoder_streams()) {
        EXPECT_EQ(to_hex(encode(worked.data)), to_hex(worked.stream)) << worked.name;
    }
    for (const WorkedStream& worked : decoder_only_streams()) {
        EXPECT_EQ(to_hex(decode(worked.stream)), to_hex(worked.data)) << worked.name;
    }
    EXPECT_EQ(encode(noisy), noisy_stream);
}

// The coding loops see single bytes through block buffers; short reads from
// the source and block edges must not change a single byte of the result.
TEST(StreamingInterface, ShortReadsGiveTheSameBytes)
{
    const Bytes data = make_data(DataKind::Text, 10000, 3);
    const Bytes expected_stream = encode(data);
    ASSERT_EQ(first_difference(data, decode(expected_stream)), "");

    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{17}, std::size_t{4095},
                                    std::size_t{4096}, std::size_t{4097}, std::size_t{100000}}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));

        torvik::test::TestSource encode_source(data);
        encode_source.in_chunks_of(chunk);
        Bytes stream;
        VectorSink encode_sink(stream);
        const EncodeStats stats = encode_stream(encode_source, encode_sink);
        EXPECT_EQ(first_difference(expected_stream, stream), "");
        EXPECT_EQ(stats.bytes_in, data.size());
        EXPECT_EQ(stats.code_bytes_out, stream.size());
        EXPECT_EQ(encode_source.reads_after_end(), 0);

        torvik::test::TestSource decode_source(expected_stream);
        decode_source.in_chunks_of(chunk);
        Bytes restored;
        VectorSink decode_sink(restored);
        EXPECT_EQ(decode_stream(decode_source, decode_sink), data.size());
        EXPECT_EQ(first_difference(data, restored), "");
        EXPECT_EQ(decode_source.reads_after_end(), 0);
    }
}

}  // namespace
}  // namespace torvik::lzss::test
