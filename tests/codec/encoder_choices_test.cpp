// Which items the encoder chooses, checked against a brute-force search
// that knows nothing of the trees.
//
// At every item the encoder must take the longest match, up to 18 bytes and
// never beyond the end of the data, among the positions it can still name:
// the eighteen zeroed positions just before START_POS and every coded byte
// up to 4078 positions behind the write position. Further back lie the
// look-ahead's own positions, which the trees do not hold; and the write
// position itself is never named, since the search for its match ends
// where it is itself linked in. A finder that loses a node, keeps one too long or stops a
// search early shows up here as a literal where a match was in reach, a
// short reference, or a reference reaching too far.

#include "codec_test_support.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <unordered_map>

namespace torvik::lzss::test {
namespace {

/// Positions the encoder seeds its trees with before the first byte.
constexpr int FIRST_SEEDED = START_POS - MAX_MATCH;

/// Replays `tokens` over the run's history laid out without wrapping: the
/// START_POS zeros the window starts with, then `data`, so that index i of
/// the history is window position i modulo WINDOW_SIZE.
::testing::AssertionResult items_take_longest_reachable_match(std::span<const std::uint8_t> data,
                                                             const std::vector<Token>& tokens)
{
    Bytes history(START_POS, 0x00);
    history.insert(history.end(), data.begin(), data.end());
    const int end = static_cast<int>(history.size());

    const auto key = [&](int at) {
        const auto i = static_cast<std::size_t>(at);
        return std::uint32_t{history[i]} << 16 | std::uint32_t{history[i + 1]} << 8 | history[i + 2];
    };
    const auto common_length = [&](int a, int b, int limit) {
        int n = 0;
        while (n < limit && history[static_cast<std::size_t>(a + n)] == history[static_cast<std::size_t>(b + n)]) {
            ++n;
        }
        return n;
    };

    // Every position, by its first three bytes, in increasing order.
    std::unordered_map<std::uint32_t, std::vector<int>> by_prefix;
    for (int at = FIRST_SEEDED; at + 2 < end; ++at) {
        by_prefix[key(at)].push_back(at);
    }

    int cur = START_POS;
    for (std::size_t item = 0; item < tokens.size(); ++item) {
        const Token& token = tokens[item];
        if (cur >= end) {
            return ::testing::AssertionFailure() << "item " << item << " lies behind the end of the data";
        }
        const int limit = std::min(MAX_MATCH, end - cur);
        const int lowest = std::max(FIRST_SEEDED, cur - START_POS);

        int best = 0;
        if (limit >= MIN_MATCH) {
            const auto found = by_prefix.find(key(cur));
            if (found != by_prefix.end()) {
                const std::vector<int>& candidates = found->second;
                for (auto q = std::lower_bound(candidates.begin(), candidates.end(), lowest);
                     q != candidates.end() && *q < cur && best < limit; ++q) {
                    best = std::max(best, common_length(*q, cur, limit));
                }
            }
        }

        const auto where = [&] {
            return "item " + std::to_string(item) + " at data offset " + std::to_string(cur - START_POS);
        };
        if (best < MIN_MATCH) {
            if (!token.is_literal) {
                return ::testing::AssertionFailure() << where() << " is a reference (" << token.position << ", "
                                                     << token.length << ") but nothing of 3 bytes is in reach";
            }
            if (token.literal != history[static_cast<std::size_t>(cur)]) {
                return ::testing::AssertionFailure() << where() << " is a literal of the wrong byte";
            }
            ++cur;
            continue;
        }
        if (token.is_literal) {
            return ::testing::AssertionFailure() << where() << " is a literal but " << best
                                                 << " bytes match within reach";
        }
        if (token.length != best) {
            return ::testing::AssertionFailure() << where() << " has length " << token.length << ", the longest match is "
                                                 << best;
        }
        const int distance = (cur - token.position) & POSITION_MASK;
        if (distance < 1 || distance > START_POS || cur - distance < lowest) {
            return ::testing::AssertionFailure() << where() << " names position " << token.position
                                                 << ", which is not in reach (" << distance << " behind)";
        }
        if (common_length(cur - distance, cur, limit) < token.length) {
            return ::testing::AssertionFailure() << where() << " names position " << token.position
                                                 << ", whose bytes do not match";
        }
        cur += token.length;
    }
    if (cur != end) {
        return ::testing::AssertionFailure() << "the items cover " << cur - START_POS << " of " << data.size()
                                             << " bytes";
    }
    return ::testing::AssertionSuccess();
}

TEST(EncoderChoices, EveryItemTakesTheLongestMatchInReach)
{
    // Around the first fill, the first refill, the window's first turn
    // (4078 coded bytes) and its second, where the seeded positions are
    // long gone.
    constexpr std::size_t SIZES[] = {1,    2,    3,    4,    17,   18,   19,   20,   21,    35,   36,  37,
                                     100,  4077, 4078, 4079, 4095, 4096, 4097, 8155, 8156, 8157, 12289, 65536};
    for (const DataKind kind :
         {DataKind::Zeros, DataKind::Random, DataKind::FewSymbols, DataKind::Text, DataKind::Runs}) {
        for (const std::size_t size : SIZES) {
            for (const std::uint32_t seed : {1U, 2U}) {
                SCOPED_TRACE(std::string(kind_name(kind)) + ", " + std::to_string(size) + " bytes, seed " +
                             std::to_string(seed));
                const Bytes data = make_data(kind, size, seed);
                const ParsedStream parsed = parse_encoder_stream(encode(data));
                ASSERT_EQ(parsed.defect, "");
                ASSERT_TRUE(items_take_longest_reachable_match(data, parsed.tokens));
            }
        }
    }
}

// With nothing to match, every byte is a literal: n bytes cost n plus one
// flag byte for each eight, the last group cut short. That is the most any
// input can cost, which max_encoded_size promises to callers who size a
// buffer.
TEST(EncoderChoices, DataWithoutRepeatsBecomesLiteralsOnly)
{
    constexpr std::size_t SIZES[] = {1, 2, 7, 8, 9, 15, 16, 17, 18, 19, 4095, 4096, 4097, 8191, 8192, 8193, UNREPEATED_MAX};
    for (const std::size_t size : SIZES) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const Bytes data = unrepeated_bytes(size);
        const Bytes stream = encode(data);
        EXPECT_EQ(stream.size(), size + (size + 7) / 8);
        EXPECT_EQ(stream.size(), max_encoded_size(size));
        const ParsedStream parsed = parse_encoder_stream(stream);
        ASSERT_EQ(parsed.defect, "");
        EXPECT_TRUE(std::all_of(parsed.tokens.begin(), parsed.tokens.end(),
                                [](const Token& token) { return token.is_literal; }));
        EXPECT_EQ(first_difference(data, decode(stream)), "");
    }
}

/// A reference as the data sees it: where it starts in the data, and what
/// it names.
struct Reference {
    std::size_t data_offset;  // first data byte it stands for
    int position;             // ring position named
    int length;               // bytes
    bool operator==(const Reference&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reference& reference)
{
    return out << "{offset " << reference.data_offset << ": (" << reference.position << ", " << reference.length
               << ")}";
}

std::vector<Reference> references_of(const std::vector<Token>& tokens)
{
    std::vector<Reference> references;
    std::size_t offset = 0;
    for (const Token& token : tokens) {
        if (token.is_literal) {
            ++offset;
        } else {
            references.push_back({offset, token.position, token.length});
            offset += static_cast<std::size_t>(token.length);
        }
    }
    return references;
}

// The oldest position still held lies exactly 4078 behind the write
// position; one further is out of reach. Both while input keeps arriving
// (the copy is followed by more data) and at the very end of the input.
TEST(EncoderChoices, ReachEndsExactly4078Back)
{
    const Bytes base = unrepeated_bytes(UNREPEATED_MAX);
    const auto part = [&](std::size_t from, std::size_t count) { return std::span(base).subspan(from, count); };
    // Unrepeated bytes from far off, so that nothing behind the copy matches.
    const auto tail = part(8000, 40);

    struct ReachCase {
        const char* name;
        Bytes data;
        std::vector<Reference> references;
    };
    const std::vector<ReachCase> cases{
        {"4078 back, more data behind", join({part(0, 4078), part(0, 6), tail}), {{4078, START_POS, 6}}},
        {"4078 back, at the end", join({part(0, 4078), part(0, 3)}), {{4078, START_POS, 3}}},
        {"4079 back, more data behind", join({part(0, 4079), part(0, 6), tail}), {}},
        {"4079 back, at the end", join({part(0, 4079), part(0, 3)}), {}},
    };
    for (const ReachCase& reach : cases) {
        SCOPED_TRACE(reach.name);
        const Bytes stream = encode(reach.data);
        const ParsedStream parsed = parse_encoder_stream(stream);
        ASSERT_EQ(parsed.defect, "");
        EXPECT_EQ(references_of(parsed.tokens), reach.references);
        EXPECT_EQ(first_difference(reach.data, decode(stream)), "");
    }
}

// The bound at its edges, up to sizes far beyond any buffer, without
// overflowing.
TEST(EncoderChoices, MaxEncodedSizeCountsOneFlagBytePerEightBytes)
{
    struct Case {
        std::uint64_t data_size;
        std::uint64_t bound;
    };
    constexpr Case CASES[] = {
        {0, 0}, {1, 2}, {8, 9}, {9, 11}, {65536, 73728}, {65537, 73730},
        {std::uint64_t{1} << 63, (std::uint64_t{1} << 63) + (std::uint64_t{1} << 60)},
    };
    for (const Case& c : CASES) {
        EXPECT_EQ(max_encoded_size(c.data_size), c.bound) << c.data_size << " bytes";
    }
}

}  // namespace
}  // namespace torvik::lzss::test
