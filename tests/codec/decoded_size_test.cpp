// max_decoded_size is what a caller sizes an expansion's buffer by, before
// expanding anything, so it must never fall short, even by a byte: for any
// stream length it is the best that any stream of that length gives, found
// here by trying every way of filling the groups, and a stream that
// reaches it really decodes to that many bytes.
#include "codec_test_support.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace torvik::lzss::test {
namespace {

constexpr std::size_t ITEMS_PER_GROUP = 8;

/// The most data that a stream of exactly `size` bytes can give, by trying
/// every split into groups: a whole group of r references and 8 - r
/// literals (8 + r bytes after its flag byte) followed by the rest of the
/// stream, or a last group that the stream ends inside, whose bytes are r
/// references and l literals and perhaps the first byte of a reference,
/// which gives nothing.
std::vector<std::uint64_t> best_expansions(std::size_t largest)
{
    std::vector<std::uint64_t> best(largest + 1, 0);
    for (std::size_t size = 1; size <= largest; ++size) {
        const std::size_t after_flag = size - 1;
        std::uint64_t most = 0;
        for (std::size_t references = 0; references <= ITEMS_PER_GROUP; ++references) {
            for (std::size_t literals = 0; references + literals <= ITEMS_PER_GROUP; ++literals) {
                const std::size_t used = 2 * references + literals;
                const std::uint64_t gives = MAX_MATCH * references + literals;
                const bool whole_group = references + literals == ITEMS_PER_GROUP;
                if (whole_group && used <= after_flag) {
                    most = std::max(most, gives + best[after_flag - used]);
                }
                if (used == after_flag || (!whole_group && used + 1 == after_flag)) {
                    most = std::max(most, gives);
                }
            }
        }
        best[size] = most;
    }
    return best;
}

/// A stream of `size` bytes of longest references alone, but for a literal
/// in a last byte that a reference would not fill.
Bytes longest_references(std::size_t size)
{
    Bytes stream;
    std::size_t flag_at = 0;
    for (std::size_t item = 0; stream.size() < size; ++item) {
        if (item % ITEMS_PER_GROUP == 0) {
            flag_at = stream.size();
            stream.push_back(0x00);
            if (stream.size() == size) {
                break;
            }
        }
        if (size - stream.size() == 1) {
            stream[flag_at] = static_cast<std::uint8_t>(stream[flag_at] | (1U << (item % ITEMS_PER_GROUP)));
            stream.push_back('x');
        } else {
            stream.push_back(0x00);  // position 0, length 18
            stream.push_back(0x0F);
        }
    }
    return stream;
}

TEST(DecodedSize, IsTheBestThatAnyStreamOfThatLengthGivesAndIsReached)
{
    constexpr std::size_t LARGEST = 200;
    const std::vector<std::uint64_t> best = best_expansions(LARGEST);
    for (std::size_t size = 0; size <= LARGEST; ++size) {
        EXPECT_EQ(max_decoded_size(size), best[size]) << size << " bytes";
        const Bytes stream = longest_references(size);
        ASSERT_EQ(stream.size(), size);
        EXPECT_EQ(decode(stream).size(), max_decoded_size(size)) << size << " bytes";
    }
    for (const std::size_t size : {std::size_t{17 * 1000}, std::size_t{17 * 1000 + 16}, std::size_t{65536}}) {
        EXPECT_EQ(decode(longest_references(size)).size(), max_decoded_size(size)) << size << " bytes";
    }
}

// Beyond every buffer the bound stops at the largest number rather than
// wrap around to a small one.
TEST(DecodedSize, NeverWrapsAround)
{
    constexpr std::uint64_t LARGEST = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(max_decoded_size(LARGEST), LARGEST);
    EXPECT_EQ(max_decoded_size(LARGEST / 8), LARGEST);
    const std::uint64_t groups = (LARGEST - 144) / 144;  // the most that the sum holds
    EXPECT_EQ(max_decoded_size(groups * 17), groups * 144);
    EXPECT_EQ(max_decoded_size(groups * 17 + 16), groups * 144 + 7 * 18 + 1);
    EXPECT_EQ(max_decoded_size((groups + 1) * 17), LARGEST);
}

}  // namespace
}  // namespace torvik::lzss::test
