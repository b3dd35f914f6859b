// The small helpers that the libraries offer the programs over them, which
// the tool and the C interface use too: a source over memory, a read that
// fills a buffer, and a header's paragraphs rule. A fault here would show
// as wrong listings or short reads far from its cause.
#include "test_source.hpp"

#include "torvik/lzss/byte_stream.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes counting_bytes(std::size_t size)
{
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// A SpanSource hands out its bytes in order, as much as each buffer holds,
// keeps what it has not handed out, and then reports the end.
TEST(StreamHelpers, SpanSourceHandsOutItsBytesInOrder)
{
    const Bytes data = counting_bytes(10);
    torvik::lzss::SpanSource source(data);
    Bytes buffer(4);
    EXPECT_EQ(source.read(buffer), 4U);
    EXPECT_EQ(buffer, Bytes(data.begin(), data.begin() + 4));
    EXPECT_EQ(source.rest().size(), 6U);
    EXPECT_EQ(source.rest().data(), data.data() + 4);
    EXPECT_EQ(source.read(std::span(buffer).first(0)), 0U);
    Bytes rest(8, 0xEE);
    EXPECT_EQ(source.read(rest), 6U);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 6), Bytes(data.begin() + 4, data.end()));
    EXPECT_TRUE(source.rest().empty());
    EXPECT_EQ(source.read(rest), 0U);
}

// read_until_full gathers short reads into a full buffer, gives fewer bytes
// only at the end, and never asks a source again once it has ended.
TEST(StreamHelpers, ReadUntilFullGathersShortReadsAndStopsAtTheEnd)
{
    const Bytes data = counting_bytes(100);
    struct Case {
        std::size_t chunk;   // most bytes the source gives a read
        std::size_t buffer;  // size of each buffer asked for
    };
    const Case cases[] = {{1, 30}, {7, 30}, {30, 30}, {1000, 30}, {3, 100}, {3, 101}, {100, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE("chunk " + std::to_string(c.chunk) + ", buffer " + std::to_string(c.buffer));
        torvik::test::TestSource source(data);
        source.in_chunks_of(c.chunk);
        Bytes gathered;
        for (;;) {
            Bytes buffer(c.buffer);
            const std::size_t got = torvik::lzss::read_until_full(source, buffer);
            gathered.insert(gathered.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
            if (got < buffer.size()) {
                break;
            }
            ASSERT_LE(gathered.size(), data.size()) << "a full buffer beyond the data";
        }
        EXPECT_EQ(gathered, data);
        EXPECT_EQ(source.reads_after_end(), 0);
    }
    torvik::test::TestSource source(data);
    EXPECT_EQ(torvik::lzss::read_until_full(source, {}), 0U);
    EXPECT_EQ(source.reads(), 0);  // an empty buffer asks for nothing
}

// The paragraphs of a length: 16-byte units rounded up, in 16 bits, for
// any length at all.
TEST(StreamHelpers, ParagraphsRoundUpAndKeepSixteenBits)
{
    constexpr std::uint64_t LONGEST = std::numeric_limits<std::uint64_t>::max();
    const std::pair<std::uint64_t, std::uint16_t> cases[] = {
        {0, 0}, {1, 1}, {15, 1}, {16, 1}, {17, 2}, {52 + 12, 4}, {52 + 13, 5},
        {0xFFFF0, 0xFFFF}, {0xFFFF1, 0}, {0x100000, 0}, {0x100011, 2},
        {LONGEST - 31, 0xFFFE}, {LONGEST - 15, 0xFFFF}, {LONGEST, 0},
    };
    for (const auto& [length, paragraphs] : cases) {
        EXPECT_EQ(torvik::nolt::paragraphs_for(length), paragraphs) << length;
    }
}

}  // namespace
