// The smallest stream on request (Parse::Smallest).
//
// Faults guarded against: a shortest path that miscounts the flag bytes
// (charging them per item, or forgetting the group an item opens), that
// lets a reference run past the end of the data or past the match found
// where it begins, that breaks a tie differently from one run to the next;
// a stream that a decoder expands into something else, or one that is
// larger than the default stream; a reference to a position that the
// default encoder's trees did not report there, which no file made by the
// tool has ever held; and reports that differ from those of a default run.

#include "codec_test_support.hpp"
#include "match_window.hpp"
#include "memory_io.hpp"
#include "smallest_parse.hpp"
#include "test_source.hpp"
#include "worked_streams.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace torvik::lzss::test {
namespace {

const EncodeOptions SMALLEST{Parse::Smallest};

/// Stream bytes of a choice of items: one or two per item, and a flag byte
/// for every eight items begun.
std::size_t stream_bytes(const std::vector<std::uint8_t>& items)
{
    std::size_t payload = 0;
    for (const std::uint8_t length : items) {
        payload += length == 1 ? 1 : 2;
    }
    return payload + (items.size() + 7) / 8;
}

/// Every choice of items over `longest`, tried one by one: the smallest
/// stream, and among the smallest ones the one whose items, compared from
/// the first, are the longest.
std::vector<std::uint8_t> smallest_by_trying_all(std::span<const std::uint8_t> longest)
{
    std::vector<std::uint8_t> best;
    std::size_t best_bytes = 0;
    std::vector<std::uint8_t> items;
    const auto try_from = [&](const auto& self, std::size_t offset) -> void {
        if (offset == longest.size()) {
            const std::size_t bytes = stream_bytes(items);
            if (best.empty() || bytes < best_bytes || (bytes == best_bytes && items > best)) {
                best = items;
                best_bytes = bytes;
            }
            return;
        }
        items.push_back(1);
        self(self, offset + 1);
        items.pop_back();
        for (int length = MIN_MATCH; length <= longest[offset]; ++length) {
            items.push_back(static_cast<std::uint8_t>(length));
            self(self, offset + static_cast<std::size_t>(length));
            items.pop_back();
        }
    };
    try_from(try_from, 0);
    return best;
}

// The shortest path against trying every choice, on made-up matches: long
// enough for two and three groups, so that where the flag bytes fall
// decides, with matches of every length that fit, and matches that go on
// from offset to offset as they do in real data, where cutting one short
// can save an item.
TEST(SmallestParse, FindsTheSmallestStreamAndTakesTheLongerItemOnTies)
{
    Rng rng(2501);
    for (int trial = 0; trial < 1000; ++trial) {
        const std::size_t size = 1 + rng.below(trial < 300 ? 12 : 20);
        Bytes longest(size);
        for (std::size_t d = 0; d < size; ++d) {
            const auto room = static_cast<int>(std::min<std::size_t>(size - d, MAX_MATCH));
            // As in real data: no match, a match that goes on from the
            // offset before (one byte shorter), or a fresh one, of any
            // length that fits.
            int length = 0;
            switch (rng.below(3)) {
            case 0:
                break;
            case 1:
                length = d == 0 ? 0 : longest[d - 1] - 1;
                break;
            default:
                length = MIN_MATCH + static_cast<int>(rng.below(MAX_MATCH - MIN_MATCH + 1));
                break;
            }
            length = std::min(length, room);
            longest[d] = static_cast<std::uint8_t>(length < MIN_MATCH ? 0 : length);
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + ", longest " + to_hex(longest));
        const std::vector<std::uint8_t> expected = smallest_by_trying_all(longest);
        const std::vector<std::uint8_t> items = smallest_parse(longest);
        EXPECT_EQ(stream_bytes(items), stream_bytes(expected));
        EXPECT_EQ(items, expected);
    }
}

/// What the default encoder's trees found at every data offset, from a
/// window slid over the data as the encoder slides it.
std::vector<MatchWindow::Found> found_at_every_offset(std::span<const std::uint8_t> data)
{
    const auto window = std::make_unique<MatchWindow>();
    std::vector<MatchWindow::Found> found;
    const std::size_t first_fill = std::min<std::size_t>(data.size(), MAX_MATCH);
    window->start(data.first(first_fill));
    found.push_back(window->found(START_POS));
    const auto keep = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            found.push_back(window->found(static_cast<int>((START_POS + found.size()) % WINDOW_SIZE)));
        }
    };
    for (std::size_t next = first_fill; next < data.size(); next += WINDOW_SIZE) {
        const std::span<const std::uint8_t> piece = data.subspan(next, std::min<std::size_t>(WINDOW_SIZE, data.size() - next));
        window->slide(piece);
        keep(piece.size());
    }
    window->finish(static_cast<int>(first_fill));
    keep(first_fill - 1);
    return found;
}

/// Each item of `stream` covers data it stands for, and each reference
/// names the position that the trees reported where it begins, no longer
/// than the match there and the data left.
::testing::AssertionResult references_are_the_trees_own(std::span<const std::uint8_t> data,
                                                         std::span<const std::uint8_t> stream)
{
    const ParsedStream parsed = parse_encoder_stream(stream);
    if (!parsed.defect.empty()) {
        return ::testing::AssertionFailure() << parsed.defect;
    }
    const std::vector<MatchWindow::Found> found = found_at_every_offset(data);
    std::size_t offset = 0;
    for (std::size_t item = 0; item < parsed.tokens.size(); ++item) {
        const Token& token = parsed.tokens[item];
        if (offset >= data.size()) {
            return ::testing::AssertionFailure() << "item " << item << " lies behind the end of the data";
        }
        const MatchWindow::Found& there = found[offset];
        if (token.is_literal) {
            if (token.literal != data[offset]) {
                return ::testing::AssertionFailure() << "item " << item << " is a literal of the wrong byte";
            }
            ++offset;
            continue;
        }
        const auto limit = static_cast<int>(std::min<std::size_t>(there.length, data.size() - offset));
        if (token.position != there.position || token.length > limit) {
            return ::testing::AssertionFailure()
                   << "item " << item << " at data offset " << offset << " is (" << token.position << ", "
                   << token.length << "); the trees found " << int{there.length} << " bytes at " << there.position;
        }
        offset += static_cast<std::size_t>(token.length);
    }
    if (offset != data.size()) {
        return ::testing::AssertionFailure() << "the items cover " << offset << " of " << data.size() << " bytes";
    }
    return ::testing::AssertionSuccess();
}

struct HandCase {
    const char* name;
    Bytes data;
    Bytes greedy;    // the default stream
    Bytes smallest;  // the smallest one
};

// Where taking the longest match first loses, worked out by hand. Ring
// positions of data offsets are START_POS (4078) + offset.
TEST(SmallestStream, BeatsTheDefaultWhereTheLongestMatchFirstLoses)
{
    const std::vector<HandCase> cases{
        // abcd XY bcdefgh QR abcdefgh: the default takes abcd (4078, 4) and
        // then efgh (4087, 4); a literal a and then bcdefgh (4084, 7) save a
        // byte. Both begin with the same group: six literals, bcd
        // (4079, 3), e.
        {"a literal first opens a longer match", bytes("abcdXYbcdefghQRabcdefgh"),
         hex("BF 61 62 63 64 58 59 EF F0 65  1F 66 67 68 51 52 EE F1 F7 F1"),
         hex("BF 61 62 63 64 58 59 EF F0 65  3F 66 67 68 51 52 61 F4 F4")},
        // babb babb abaa: the same payload either way, but the default's
        // items b, a, b, b, (4078, 4), a, b, a, a are nine, and a second
        // flag byte comes with the ninth. Cutting the copy to bab (4078, 3) lets the
        // next bab (4078, 3 again: the first of equal matches on the way
        // down) take the b, and the items are eight.
        {"fewer items save a flag byte", bytes("babbbabbabaa"), hex("EF 62 61 62 62 EE F1 61 62 61  01 61"),
         hex("CF 62 61 62 62 EE F0 EE F0 61 61")},
    };
    for (const HandCase& hand : cases) {
        SCOPED_TRACE(hand.name);
        EXPECT_EQ(to_hex(encode(hand.data)), to_hex(hand.greedy));
        const Bytes stream = encode(hand.data, SMALLEST);
        EXPECT_EQ(to_hex(stream), to_hex(hand.smallest));
        EXPECT_EQ(first_difference(hand.data, decode(stream)), "");
    }
}

// Every kind of data at the sizes where the window's edges lie: the stream
// expands exactly, through the codec's decoder and the plain one, is a
// stream the encoder may write, names only what the trees reported, and is
// never larger than the default one.
TEST(SmallestStream, ExpandsExactlyNamesOnlyTheTreesMatchesAndIsNeverLarger)
{
    constexpr std::size_t SIZES[] = {1, 2, 3, 17, 18, 19, 20, 36, 4077, 4078, 4079, 4096, 4097, 8191, 8193, 65536};
    for (const DataKind kind : {DataKind::Zeros, DataKind::Random, DataKind::FewSymbols, DataKind::Text,
                                DataKind::Runs, DataKind::Periodic, DataKind::Mixed}) {
        std::size_t greedy_total = 0;
        std::size_t smallest_total = 0;
        for (const std::size_t size : SIZES) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", " + std::to_string(size) + " bytes");
            const Bytes data = make_data(kind, size, static_cast<std::uint32_t>(size));
            const Bytes greedy = encode(data);
            const Bytes stream = encode(data, SMALLEST);
            EXPECT_EQ(first_difference(data, decode(stream)), "");
            EXPECT_EQ(first_difference(data, decode_item_by_item(stream)), "");
            EXPECT_LE(stream.size(), greedy.size());
            EXPECT_TRUE(references_are_the_trees_own(data, stream));
            greedy_total += greedy.size();
            smallest_total += stream.size();
        }
        // Data with repeats has matches to cut; random data and zeros need
        // not gain.
        if (kind == DataKind::Text || kind == DataKind::FewSymbols || kind == DataKind::Mixed) {
            EXPECT_LT(smallest_total, greedy_total) << kind_name(kind);
        }
    }
}

// The hand-worked streams of the default encoder, smallest ones too.
TEST(SmallestStream, WorkedStreamsExpandAndAreNeverLarger)
{
    for (const torvik::test::WorkedStream& worked : torvik::test::encoder_streams()) {
        SCOPED_TRACE(worked.name);
        const Bytes stream = encode(worked.data, SMALLEST);
        EXPECT_EQ(first_difference(worked.data, decode(stream)), "");
        EXPECT_LE(stream.size(), worked.stream.size());
        EXPECT_TRUE(references_are_the_trees_own(worked.data, stream));
    }
}

// The whole input is read before anything is written, but however a source
// hands it over, the stream is the same.
TEST(SmallestStream, IsTheSameHoweverTheSourceHandsOverItsBytes)
{
    const Bytes data = make_data(DataKind::Mixed, 20000, 25);
    const Bytes whole = encode(data, SMALLEST);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{17}, std::size_t{4095}, std::size_t{4097}}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
        torvik::test::TestSource source(data);
        source.in_chunks_of(chunk);
        Bytes stream;
        VectorSink sink(stream);
        EncodeObserver quiet;
        const EncodeStats stats = encode_stream(source, sink, quiet, SMALLEST);
        EXPECT_EQ(first_difference(whole, stream), "");
        EXPECT_EQ(stats.bytes_in, data.size());
        EXPECT_EQ(stats.code_bytes_out, stream.size());
        EXPECT_EQ(source.reads_after_end(), 0);
    }
}

/// The progress counts that a one-pass run over these items reports: after
/// each item it has read its first fill and a byte for each byte the items
/// so far cover, up to the end of the data.
std::vector<std::uint64_t> counts_of_a_pass_over(const std::vector<Token>& tokens, std::uint64_t size)
{
    std::vector<std::uint64_t> counts;
    std::uint64_t covered = 0;
    std::uint64_t next = 0;
    for (const Token& token : tokens) {
        covered += token.is_literal ? 1 : static_cast<std::uint64_t>(token.length);
        const std::uint64_t read = std::min<std::uint64_t>(size, MAX_MATCH + covered);
        if (read > next) {
            counts.push_back(read);
            next += 1024;
        }
    }
    return counts;
}

// The reports are those of any compression: the counts that a pass over
// the same items would give, and the final sizes once. Where the smallest
// stream is the default one, the counts are the default run's own.
TEST(SmallestStream, ReportsAsAnyCompressionDoes)
{
    for (const DataKind kind : {DataKind::Zeros, DataKind::Random, DataKind::Text, DataKind::Mixed}) {
        for (const std::size_t size : {std::size_t{1}, std::size_t{19}, std::size_t{1043}, std::size_t{65536}}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", " + std::to_string(size) + " bytes");
            const Bytes data = make_data(kind, size, 7);
            RecordingObserver observer;
            const Bytes stream = encode(data, observer, SMALLEST);
            const ParsedStream parsed = parse_encoder_stream(stream);
            ASSERT_EQ(parsed.defect, "");
            EXPECT_EQ(observer.progress_counts, counts_of_a_pass_over(parsed.tokens, size));
            EXPECT_EQ(observer.progress_counts.size(), 1 + (size - 1) / 1024);
            ASSERT_EQ(observer.finished_stats.size(), 1U);
            EXPECT_EQ(observer.finished_stats.front().bytes_in, size);
            EXPECT_EQ(observer.finished_stats.front().code_bytes_out, stream.size());

            RecordingObserver greedy_observer;
            if (encode(data, greedy_observer) == stream) {
                EXPECT_EQ(observer.progress_counts, greedy_observer.progress_counts);
            }
        }
    }
}

TEST(SmallestStream, EmptyInputWritesAndReportsNothing)
{
    RecordingObserver observer;
    EXPECT_TRUE(encode({}, observer, SMALLEST).empty());
    EXPECT_TRUE(observer.progress_counts.empty());
    EXPECT_TRUE(observer.finished_stats.empty());
}

}  // namespace
}  // namespace torvik::lzss::test
