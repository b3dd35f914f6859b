// The in-memory NOLT API must follow the same rules as the tool: the same
// header bytes, the same size limit and refusals, reported as exceptions.
#include "nolt_files.hpp"
#include "worked_streams.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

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
    EXPECT_EQ(refusal_of([&] { torvik::nolt::unpack(bytes_of("FRLZ short"), 0); }), ErrorKind::NotNoltFile);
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

    EXPECT_EQ(refusal_of([&] { torvik::nolt::read_header(std::span(lzdt).first(11)); }), ErrorKind::NotNoltFile);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::read_header(std::span(lzbm).first(51)); }), ErrorKind::NotNoltFile);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::read_header(original); }), ErrorKind::NotNoltFile);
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
