// The in-memory NOLT API must follow the same rules as the tool: the same
// header bytes, the same size limit and refusals, reported as exceptions.
#include "nolt_files.hpp"
#include "test_data.hpp"
#include "test_sink.hpp"
#include "test_source.hpp"
#include "worked_streams.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using torvik::nolt::ErrorKind;
using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return torvik::test::as_vector(text); }

/// A well-formed FRBM file around `payload`, with ID `id`, which expansion
/// with that ID rebuilds byte for byte.
Bytes frbm_file(const Bytes& payload, std::uint16_t id)
{
    return torvik::test::as_vector(torvik::test::rebuildable_frbm_file(torvik::test::as_string(payload), id));
}

ErrorKind refusal_of(const auto& call)
{
    try {
        call();
    } catch (const torvik::nolt::Error& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no refusal";
    return ErrorKind::NotNoltFile;
}

TEST(NoltApi, PacksLzdtWithTheHeaderFieldsInFront)
{
    const torvik::test::WorkedStream& worked = torvik::test::worked_stream("RepeatedABC");
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, worked.data, 0x0102);
    // "FR" "LZ", paragraphs (12 + 6 bytes -> 2), ID, "DT", data size 12, stream.
    Bytes expected{0x46, 0x52, 0x4C, 0x5A, 0x02, 0x00, 0x02, 0x01, 0x44, 0x54, 0x0C, 0x00};
    expected.insert(expected.end(), worked.stream.begin(), worked.stream.end());
    EXPECT_EQ(packed, expected);
}

TEST(NoltApi, AutoKeepsTheDescriptorAndExpansionRebuildsTheFile)
{
    const Bytes original = frbm_file(bytes_of("tile tile tile tile tile"), 7);
    const Bytes packed = torvik::nolt::pack(PackMode::Auto, original, 7);
    ASSERT_GE(packed.size(), 52U);
    EXPECT_EQ(packed[8], 0x42);  // subtype "BM"
    EXPECT_EQ(Bytes(packed.begin() + 12, packed.begin() + 52), Bytes(original.begin() + 8, original.begin() + 48));

    const torvik::nolt::Unpacked back = torvik::nolt::unpack(packed, 7);
    EXPECT_EQ(back.bytes, original);
    EXPECT_EQ(back.sizes.data_size, original.size() - 48);
    EXPECT_EQ(back.sizes.payload_size, original.size() - 48);
    EXPECT_TRUE(back.sizes.agree());
}

TEST(NoltApi, CutDropsTheHeaderAndForcedKeepsIt)
{
    const Bytes payload = bytes_of("payload payload payload");
    const Bytes original = frbm_file(payload, 3);
    EXPECT_EQ(torvik::nolt::unpack(torvik::nolt::pack(PackMode::Cut, original, 3), 3).bytes, payload);
    EXPECT_EQ(torvik::nolt::unpack(torvik::nolt::pack(PackMode::Forced, original, 3), 3).bytes, original);
}

TEST(NoltApi, RefusesWhatTheToolRefuses)
{
    const Bytes too_large(torvik::nolt::MAX_PACK_INPUT_SIZE + 1, 0x42);
    const Bytes largest(torvik::nolt::MAX_PACK_INPUT_SIZE, 0x42);
    const Bytes short_bm = bytes_of("FRBM and less than a header");

    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(PackMode::Forced, too_large, 0); }), ErrorKind::InputTooLarge);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(PackMode::Cut, too_large, 0); }), ErrorKind::InputTooLarge);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(PackMode::Cut, short_bm, 0); }), ErrorKind::NotFrbmFile);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::unpack(bytes_of("FRLZ short"), 0); }), ErrorKind::HeaderCutShort);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::unpack(frbm_file({}, 0), 0); }), ErrorKind::NotNoltFile);

    // The largest input is accepted; its data size wraps to 0.
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, largest, 0);
    EXPECT_EQ(packed[10], 0);
    EXPECT_EQ(packed[11], 0);
    EXPECT_EQ(torvik::nolt::unpack(packed, 0).bytes, largest);
    // An input too short to be FRBM is compressed whole by Auto.
    EXPECT_EQ(torvik::nolt::unpack(torvik::nolt::pack(PackMode::Auto, short_bm, 0), 0).bytes, short_bm);
}

// The header's fields are read without expanding anything, and only from a
// whole header of a NOLT file.
TEST(NoltApi, ReadsTheHeaderFieldsOfBothForms)
{
    const Bytes lzdt = torvik::nolt::pack(PackMode::Forced, bytes_of("ABCABCABCABC"), 0x0102);
    const torvik::nolt::Header lzdt_header = torvik::nolt::read_header(lzdt);
    EXPECT_EQ(lzdt_header.form, torvik::nolt::Form::Lzdt);
    EXPECT_EQ(lzdt_header.file_id, 0x0102);
    EXPECT_EQ(lzdt_header.paragraphs, 2);
    EXPECT_EQ(lzdt_header.data_size, 12);
    // The header alone is enough.
    EXPECT_EQ(torvik::nolt::read_header(std::span(lzdt).first(12)).data_size, 12);

    const Bytes original = frbm_file(bytes_of("tile tile tile tile tile"), 7);
    const Bytes lzbm = torvik::nolt::pack(PackMode::Auto, original, 9);
    const torvik::nolt::Header lzbm_header = torvik::nolt::read_header(std::span(lzbm).first(52));
    EXPECT_EQ(lzbm_header.form, torvik::nolt::Form::Lzbm);
    EXPECT_EQ(lzbm_header.file_id, 9);
    EXPECT_EQ(lzbm_header.paragraphs, (lzbm.size() + 15) / 16);
    EXPECT_EQ(lzbm_header.data_size, original.size() - 48);
}

// A file that begins with "FR" "LZ" and ends inside its header is a NOLT
// file cut short, which a caller must be able to tell from a file of
// another kind; before the four bytes of its tags it cannot be told from
// one. Every length up to the whole header is tried, since the edges are
// where a reader slips, and expansion refuses each as reading does.
TEST(NoltApi, AHeaderCutShortIsToldFromAFileOfAnotherKind)
{
    const Bytes lzdt = torvik::nolt::pack(PackMode::Forced, bytes_of("ABCABCABCABC"), 1);
    const Bytes frbm = frbm_file(bytes_of("tile tile tile tile tile"), 1);
    const Bytes lzbm = torvik::nolt::pack(PackMode::Auto, frbm, 1);
    struct Case {
        const char* form;
        const Bytes& file;
        std::size_t header_size;  // written out here, not taken from the library
    };
    for (const Case& c : {Case{"LZDT", lzdt, 12}, Case{"LZBM", lzbm, 52}}) {
        for (std::size_t length = 0; length < c.header_size; ++length) {
            SCOPED_TRACE(std::string(c.form) + " cut to " + std::to_string(length) + " bytes");
            const std::span<const std::uint8_t> cut = std::span(c.file).first(length);
            const ErrorKind expected = length < 4 ? ErrorKind::NotNoltFile : ErrorKind::HeaderCutShort;
            EXPECT_EQ(refusal_of([&] { torvik::nolt::read_header(cut); }), expected);
            EXPECT_EQ(refusal_of([&] { torvik::nolt::unpack(cut, 1); }), expected);
        }
        EXPECT_NO_THROW(torvik::nolt::read_header(std::span(c.file).first(c.header_size))) << c.form;
    }
    EXPECT_EQ(refusal_of([&] { torvik::nolt::read_header(frbm); }), ErrorKind::NotNoltFile);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::read_header(bytes_of("FRDT but not LZ")); }), ErrorKind::NotNoltFile);
}

// The public header sizes are where the token stream of each form begins
// and where an FRBM file's payload does: a caller that slices files by them
// gets the stream and the payload exactly.
TEST(NoltApi, TheHeaderSizesAreWhereStreamsAndPayloadsBegin)
{
    const Bytes payload = bytes_of("payload payload payload payload");
    const Bytes frbm = frbm_file(payload, 2);
    const Bytes stream = torvik::lzss::encode(payload);
    const Bytes lzdt = torvik::nolt::pack(PackMode::Cut, frbm, 2);
    const Bytes lzbm = torvik::nolt::pack(PackMode::Auto, frbm, 2);
    EXPECT_EQ(Bytes(lzdt.begin() + torvik::nolt::LZDT_HEADER_SIZE, lzdt.end()), stream);
    EXPECT_EQ(Bytes(lzbm.begin() + torvik::nolt::LZBM_HEADER_SIZE, lzbm.end()), stream);
    EXPECT_EQ(Bytes(frbm.begin() + torvik::nolt::FRBM_HEADER_SIZE, frbm.end()), payload);
}

// A caller sizes its buffer by max_packed_size: no input in any mode may
// need more, and input with nothing repeated in it needs all of it.
TEST(NoltApi, MaxPackedSizeBoundsEveryModeAndIsReached)
{
    for (const std::size_t size : {0U, 1U, 7U, 8U, 9U, 47U, 48U, 49U, 4095U, 4096U, 4097U, 21999U}) {
        SCOPED_TRACE("input of " + std::to_string(size) + " unrepeated bytes");
        const Bytes data = torvik::test::unrepeated_bytes(size);
        EXPECT_EQ(torvik::nolt::pack(PackMode::Forced, data, 0).size(), torvik::nolt::max_packed_size(size));
        const Bytes frbm = frbm_file(data, 0);
        for (const PackMode mode : {PackMode::Cut, PackMode::Auto, PackMode::Forced}) {
            EXPECT_LE(torvik::nolt::pack(mode, frbm, 0).size(), torvik::nolt::max_packed_size(frbm.size()));
        }
    }
    // The largest input, random: hardly anything repeats.
    const Bytes largest = torvik::test::make_data(torvik::test::DataKind::Random, torvik::nolt::MAX_PACK_INPUT_SIZE, 5);
    EXPECT_LE(torvik::nolt::pack(PackMode::Forced, largest, 0).size(),
              torvik::nolt::max_packed_size(torvik::nolt::MAX_PACK_INPUT_SIZE));
}

// pack_file without an observer is pack_file, not a look-alike: the same
// file for each mode and ID, read in small pieces from a source.
TEST(NoltApi, PackFileWithoutAnObserverWritesWhatPackMakes)
{
    const Bytes frbm = frbm_file(bytes_of("tile tile tile tile tile"), 4);
    for (const PackMode mode : {PackMode::Cut, PackMode::Auto, PackMode::Forced}) {
        SCOPED_TRACE(static_cast<int>(mode));
        torvik::test::TestSource source(frbm);
        source.in_chunks_of(5);
        torvik::test::CollectingSink sink;
        torvik::nolt::pack_file(mode, source, sink, 0x0304);
        EXPECT_EQ(sink.written, torvik::nolt::pack(mode, frbm, 0x0304));
    }
}

/// Keeps what an encoding run reports.
class RecordingObserver final : public torvik::lzss::EncodeObserver {
public:
    void progress(std::uint64_t bytes_in) override { counts.push_back(bytes_in); }
    void finished(const torvik::lzss::EncodeStats& stats) override { sizes.push_back(stats); }

    std::vector<std::uint64_t> counts;             // every progress report, in order
    std::vector<torvik::lzss::EncodeStats> sizes;  // every final report
};

const torvik::lzss::EncodeOptions SMALLEST{torvik::lzss::Parse::Smallest};

// The encoder's choices reach it through both packing calls, in every
// mode: the smallest stream behind the header that the default file has
// (its paragraphs counted anew), reported as the codec reports it, never
// larger and on these inputs smaller; without a choice, or with the
// default one, the file stays the default file byte for byte.
TEST(NoltApi, TheSmallestStreamComesBehindTheSameHeaderInEveryMode)
{
    // ABCx, B to S, A to S: the default takes ABC and then D to S, two
    // references; a literal A and then B to S, one, save a byte.
    const Bytes hand = bytes_of("ABCxBCDEFGHIJKLMNOPQRSABCDEFGHIJKLMNOPQRS");
    const Bytes inputs[] = {
        frbm_file(hand, 6),
        frbm_file(torvik::test::make_data(torvik::test::DataKind::Text, 5000, 4), 6),
        frbm_file(torvik::test::make_data(torvik::test::DataKind::Mixed, torvik::nolt::MAX_PACK_INPUT_SIZE - 48, 8), 6),
    };
    for (const Bytes& input : inputs) {
        for (const PackMode mode : torvik::nolt::PACK_MODES) {
            SCOPED_TRACE(::testing::Message() << input.size() << " bytes, mode " << static_cast<int>(mode));
            const Bytes greedy = torvik::nolt::pack(mode, input, 6);
            EXPECT_EQ(torvik::nolt::pack(mode, input, 6, torvik::lzss::EncodeOptions{}), greedy);
            const Bytes smallest = torvik::nolt::pack(mode, input, 6, SMALLEST);

            const std::size_t header_size = mode == PackMode::Auto ? 52 : 12;
            const std::span<const std::uint8_t> payload = std::span(input).subspan(mode == PackMode::Forced ? 0 : 48);
            ASSERT_GE(smallest.size(), header_size);
            EXPECT_EQ(Bytes(smallest.begin() + static_cast<std::ptrdiff_t>(header_size), smallest.end()),
                      torvik::lzss::encode(payload, SMALLEST));
            EXPECT_LT(smallest.size(), greedy.size());
            // The paragraphs are the smallest file's own; every other header
            // byte is the default file's.
            EXPECT_EQ(torvik::nolt::read_header(smallest).paragraphs, (smallest.size() + 15) / 16);
            for (std::size_t at = 0; at < header_size; ++at) {
                if (at != 4 && at != 5) {
                    EXPECT_EQ(smallest[at], greedy[at]) << "header byte " << at;
                }
            }
            EXPECT_EQ(torvik::nolt::unpack(smallest, 6).bytes, torvik::nolt::unpack(greedy, 6).bytes);

            // pack_file, reading in small pieces, writes the same file and
            // passes on the codec's reports of the smallest stream.
            torvik::test::TestSource source(input);
            source.in_chunks_of(700);
            torvik::test::CollectingSink sink;
            RecordingObserver heard;
            torvik::nolt::pack_file(mode, source, sink, 6, heard, SMALLEST);
            EXPECT_EQ(sink.written, smallest);
            RecordingObserver codec;
            torvik::lzss::encode(payload, codec, SMALLEST);
            EXPECT_EQ(heard.counts, codec.counts);
            ASSERT_EQ(heard.sizes.size(), 1U);
            EXPECT_EQ(heard.sizes[0].bytes_in, payload.size());
            EXPECT_EQ(heard.sizes[0].code_bytes_out, smallest.size() - header_size);
        }
    }
}

// What the container rules refuse, they refuse whatever the encoder's
// choices, before anything is written.
TEST(NoltApi, TheSmallestStreamIsRefusedWhatTheDefaultIs)
{
    const Bytes too_large(torvik::nolt::MAX_PACK_INPUT_SIZE + 1, 0x42);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(PackMode::Auto, too_large, 0, SMALLEST); }),
              ErrorKind::InputTooLarge);
    const Bytes plain = bytes_of("no FRBM file");
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(PackMode::Cut, plain, 0, SMALLEST); }), ErrorKind::NotFrbmFile);
    torvik::test::TestSource source(plain);
    torvik::test::CollectingSink sink;
    RecordingObserver heard;
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack_file(PackMode::Cut, source, sink, 0, heard, SMALLEST); }),
              ErrorKind::NotFrbmFile);
    EXPECT_TRUE(sink.written.empty());
    EXPECT_TRUE(heard.counts.empty());
    EXPECT_TRUE(heard.sizes.empty());
}

// An expansion tells the size it produced beside the size the header
// records, so that a caller can tell a file cut short.
TEST(NoltApi, UnpackReportsWhenTheStreamDisagreesWithTheHeader)
{
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, bytes_of("ABCABCABCABC"), 0);
    const torvik::nolt::Unpacked whole = torvik::nolt::unpack(packed, 0);
    EXPECT_EQ(whole.sizes.payload_size, 12U);
    EXPECT_TRUE(whole.sizes.agree());

    // Cut inside the reference: only the three literals remain.
    const torvik::nolt::Unpacked cut = torvik::nolt::unpack(std::span(packed).first(packed.size() - 1), 0);
    EXPECT_EQ(cut.bytes, bytes_of("ABC"));
    EXPECT_EQ(cut.sizes.data_size, 12);
    EXPECT_EQ(cut.sizes.payload_size, 3U);
    EXPECT_FALSE(cut.sizes.agree());

    // A 65,536-byte payload is recorded as 0, and that agrees.
    const Bytes largest(torvik::nolt::MAX_PACK_INPUT_SIZE, 0x42);
    EXPECT_TRUE(torvik::nolt::unpack(torvik::nolt::pack(PackMode::Forced, largest, 0), 0).sizes.agree());
}

}  // namespace
