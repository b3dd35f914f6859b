// Hand-checked token streams.
//
// Files compressed long ago must still expand, and TORVIK must keep writing
// the very bytes it always wrote, so the encoder's output is checked byte for
// byte, not only by a round trip. Each vector serves twice: the encoder must
// write exactly these bytes, and the decoder must give the data back. A
// second table holds streams no encoder writes (cut items, trailing bytes,
// references into parts of the window not yet written) that the decoder
// must still take as they come.

#include "codec_test_support.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"
#include "memory_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace torvik::lzss::test {
namespace {

struct StreamVector {
    const char* name;  // test name suffix
    Bytes data;        // the uncompressed bytes
    Bytes stream;      // their token stream
};

void PrintTo(const StreamVector& vector, std::ostream* out)
{
    *out << vector.name;
}

Bytes repeated(std::string_view text, std::size_t times)
{
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

// Positions and lengths of references are given in decimal in the comments.
const std::vector<StreamVector>& encoder_vectors()
{
    static const std::vector<StreamVector> vectors{
        {"SingleByte", bytes("a"), hex("01 61")},
        {"TwoBytes", bytes("ab"), hex("03 61 62")},
        {"ThreeBytes", bytes("abc"), hex("07 61 62 63")},
        // Leading zeros refer into the zeroed window: (4060, 3).
        {"ThreeZeros", filled(3, 0x00), hex("00 DC F0")},
        // (4060, 5).
        {"FiveZeros", filled(5, 0x00), hex("00 DC F2")},
        // (4060, 18), (4095, 18), (17, 4): after the first, each run of zeros
        // names the position just behind the write position, because a full
        // match replaces the older equal string in its tree.
        {"FortyZeros", filled(40, 0x00), hex("00 DC FF FF FF 11 01")},
        // (4078, 9) overlaps the bytes it produces.
        {"RepeatedABC", bytes("ABCABCABCABC"), hex("07 41 42 43 EE F6")},
        // Seven literals and (4078, 4) fill the first group; then a space and
        // (4078, 11), whose copy wraps the write position from 4095 to 0.
        {"Abracadabra", bytes("abracadabra abracadabra"),
         hex("7F 61 62 72 61 63 61 64 EE F1 01 20 EE F8")},
        // (4078, 18), then (4084, 3) for the last three bytes.
        {"RepeatedAbcLong", repeated("abc", 8), hex("07 61 62 63 EE FF F4 F0")},
        // Both later abc name 4078, the first one, not the nearer 4082: on a
        // tie the node met first in the tree wins. The eighth item closes
        // the group, and no empty group follows.
        {"TieGoesToFirstAbc", bytes("abcXabcYabcZ"), hex("AF 61 62 63 58 EE F0 59 EE F0 5A")},
        // The same, then a second group holding (4078, 4).
        {"TieThenSecondGroup", bytes("abcXabcYabcZabcX"),
         hex("AF 61 62 63 58 EE F0 59 EE F0 5A 00 EE F1")},
        // No three bytes repeat, none is zero: literals only, 18 in, 21 out.
        {"EighteenLiterals", bytes("WonderWitch NOLT!?"),
         join({hex("FF"), bytes("WonderWi"), hex("FF"), bytes("tch NOLT"), hex("03"), bytes("!?")})},
    };
    return vectors;
}

class StreamVectorTest : public ::testing::TestWithParam<StreamVector> {};

TEST_P(StreamVectorTest, EncoderWritesExactlyTheseBytes)
{
    EXPECT_EQ(to_hex(encode(GetParam().data)), to_hex(GetParam().stream));
}

TEST_P(StreamVectorTest, DecoderRestoresTheData)
{
    EXPECT_EQ(to_hex(decode(GetParam().stream)), to_hex(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(Examples, StreamVectorTest, ::testing::ValuesIn(encoder_vectors()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Streams only the decoder meets: every byte sequence must decode.
const std::vector<StreamVector>& decoder_only_vectors()
{
    static const std::vector<StreamVector> vectors{
        {"EmptyStream", {}, {}},
        // The stream ends where the next flag byte would be.
        {"EndsAtFlagByte", bytes("12345678"), join({hex("FF"), bytes("12345678")})},
        // The flag byte announces two literals; the remaining bits are ignored.
        {"EndsAtLiteral", bytes("A"), hex("FF 41")},
        // A reference cut after its first byte yields nothing.
        {"EndsInsideReference", bytes("A"), hex("01 41 EE")},
        // The ninth item begins with a fresh flag byte: 00 announces a
        // reference (4078, 3), which copies the first three literals.
        {"NinthItemReadsNewFlagByte", bytes("12345678123"), join({hex("FF"), bytes("12345678"), hex("00 EE F0")})},
        // (4078, 3) names the write position itself: each byte is read just
        // before it is overwritten, and nothing has been stored there yet.
        {"PositionAtWritePosition", filled(3, 0x00), hex("00 EE F0")},
        // (4078, 18) one behind the write position repeats the x 18 times.
        {"CopyOneBehind", filled(19, 'x'), hex("01 78 EE FF")},
        // (4094, 4) reads ring positions 4094, 4095, 0 and 1.
        {"SourceWrapsAroundRing", filled(4, 0x00), hex("00 FE F1")},
        // One byte behind the encoder's last item is the first byte of a
        // reference (flag bit 4 is clear) and is dropped.
        {"OneTrailingByte", bytes("ABCABCABCABC"), hex("07 41 42 43 EE F6 99")},
        // Two bytes behind it form (26, 8), a position not written yet.
        {"TwoTrailingBytes", join({bytes("ABCABCABCABC"), filled(8, 0x00)}), hex("07 41 42 43 EE F6 1A 05")},
    };
    return vectors;
}

class DecoderOnlyVectorTest : public ::testing::TestWithParam<StreamVector> {};

TEST_P(DecoderOnlyVectorTest, DecoderTakesTheStreamAsItComes)
{
    EXPECT_EQ(to_hex(decode(GetParam().stream)), to_hex(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderOnlyVectorTest, ::testing::ValuesIn(decoder_only_vectors()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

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

    EXPECT_EQ(to_hex(encode(filled(5, 0x00))), "00 DC F2");
    EXPECT_EQ(to_hex(encode(bytes("abcXabcYabcZ"))), "AF 61 62 63 58 EE F0 59 EE F0 5A");
    EXPECT_EQ(to_hex(decode(hex("00 FE F1"))), "00 00 00 00");
    EXPECT_EQ(to_hex(decode(hex("07 41 42 43 EE F6 1A 05"))),
              to_hex(join({bytes("ABCABCABCABC"), filled(8, 0x00)})));
    EXPECT_EQ(encode(noisy), noisy_stream);
}

// A source that hands out at most `chunk` bytes per read and notices being
// asked again after it has reported the end, which its contract forbids.
class ChunkedSource final : public ByteSource {
public:
    ChunkedSource(std::span<const std::uint8_t> data, std::size_t chunk) : rest_(data), chunk_(chunk) {}

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        if (ended_) {
            ++reads_after_end_;
        }
        const std::size_t count = std::min({buffer.size(), rest_.size(), chunk_});
        std::copy_n(rest_.begin(), count, buffer.begin());
        rest_ = rest_.subspan(count);
        ended_ = count == 0;
        return count;
    }

    int reads_after_end() const { return reads_after_end_; }

private:
    std::span<const std::uint8_t> rest_;  // bytes not yet handed out
    std::size_t chunk_;                   // most bytes per read
    bool ended_ = false;                  // 0 has been returned
    int reads_after_end_ = 0;             // reads after 0 was returned
};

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

        ChunkedSource encode_source(data, chunk);
        Bytes stream;
        VectorSink encode_sink(stream);
        const EncodeStats stats = encode_stream(encode_source, encode_sink);
        EXPECT_EQ(first_difference(expected_stream, stream), "");
        EXPECT_EQ(stats.bytes_in, data.size());
        EXPECT_EQ(stats.code_bytes_out, stream.size());
        EXPECT_EQ(encode_source.reads_after_end(), 0);

        ChunkedSource decode_source(expected_stream, chunk);
        Bytes restored;
        VectorSink decode_sink(restored);
        EXPECT_EQ(decode_stream(decode_source, decode_sink), data.size());
        EXPECT_EQ(first_difference(data, restored), "");
        EXPECT_EQ(decode_source.reads_after_end(), 0);
    }
}

}  // namespace
}  // namespace torvik::lzss::test
