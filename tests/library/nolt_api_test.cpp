// The in-memory NOLT API must follow the same rules as the tool: the same
// header bytes, the same size limit and refusals, reported as exceptions.
#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using torvik::nolt::ErrorKind;
using torvik::nolt::Mode;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// A well-formed FRBM file around `payload`, with ID `id`.
Bytes frbm_file(const Bytes& payload, std::uint16_t id)
{
    Bytes header(48);
    header[0] = 0x46;  // F
    header[1] = 0x52;  // R
    header[2] = 0x42;  // B
    header[3] = 0x4D;  // M
    const auto paragraphs = static_cast<std::uint16_t>((48 + payload.size() + 15) / 16);
    header[4] = static_cast<std::uint8_t>(paragraphs & 0xFF);
    header[5] = static_cast<std::uint8_t>(paragraphs >> 8);
    header[6] = static_cast<std::uint8_t>(id & 0xFF);
    header[7] = static_cast<std::uint8_t>(id >> 8);
    for (std::size_t i = 8; i < 48; ++i) {
        header[i] = static_cast<std::uint8_t>(0xA0 + i);  // descriptor bytes, all distinct
    }
    return concat(header, payload);
}

ErrorKind refusal_of(const auto& call)
{
    try {
        call();
    } catch (const torvik::nolt::Error& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no refusal";
    return ErrorKind::not_nolt_file;
}

TEST(NoltApi, PacksLzdtWithTheHeaderFieldsInFront)
{
    const Bytes packed = torvik::nolt::pack(Mode::Forced, bytes_of("ABCABCABCABC"), 0x0102);
    // "FR" "LZ", paragraphs (12 + 6 bytes -> 2), ID, "DT", data size 12, stream.
    const Bytes expected{0x46, 0x52, 0x4C, 0x5A, 0x02, 0x00, 0x02, 0x01, 0x44, 0x54, 0x0C, 0x00,
                         0x07, 0x41, 0x42, 0x43, 0xEE, 0xF6};
    EXPECT_EQ(packed, expected);
}

TEST(NoltApi, AutoKeepsTheDescriptorAndExpansionRebuildsTheFile)
{
    const Bytes original = frbm_file(bytes_of("tile tile tile tile tile"), 7);
    const Bytes packed = torvik::nolt::pack(Mode::Auto, original, 7);
    ASSERT_GE(packed.size(), 52U);
    EXPECT_EQ(packed[8], 0x42);  // subtype "BM"
    EXPECT_EQ(Bytes(packed.begin() + 12, packed.begin() + 52), Bytes(original.begin() + 8, original.begin() + 48));

    const torvik::nolt::Unpacked back = torvik::nolt::unpack(packed, 7);
    EXPECT_EQ(back.bytes, original);
    EXPECT_EQ(back.data_size, original.size() - 48);
}

TEST(NoltApi, CutDropsTheHeaderAndForcedKeepsIt)
{
    const Bytes payload = bytes_of("payload payload payload");
    const Bytes original = frbm_file(payload, 3);
    EXPECT_EQ(torvik::nolt::unpack(torvik::nolt::pack(Mode::Cut, original, 3), 3).bytes, payload);
    EXPECT_EQ(torvik::nolt::unpack(torvik::nolt::pack(Mode::Forced, original, 3), 3).bytes, original);
}

TEST(NoltApi, RefusesWhatTheToolRefuses)
{
    const Bytes too_large(torvik::nolt::MAX_PACK_INPUT_SIZE + 1, 0x42);
    const Bytes largest(torvik::nolt::MAX_PACK_INPUT_SIZE, 0x42);
    const Bytes short_bm = bytes_of("FRBM and less than a header");

    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(Mode::Forced, too_large, 0); }), ErrorKind::input_too_large);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(Mode::Cut, too_large, 0); }), ErrorKind::input_too_large);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::pack(Mode::Cut, short_bm, 0); }), ErrorKind::not_frbm_file);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::unpack(bytes_of("FRLZ short"), 0); }), ErrorKind::not_nolt_file);
    EXPECT_EQ(refusal_of([&] { torvik::nolt::unpack(frbm_file({}, 0), 0); }), ErrorKind::not_nolt_file);

    // The largest input is accepted; its data size wraps to 0.
    const Bytes packed = torvik::nolt::pack(Mode::Forced, largest, 0);
    EXPECT_EQ(packed[10], 0);
    EXPECT_EQ(packed[11], 0);
    EXPECT_EQ(torvik::nolt::unpack(packed, 0).bytes, largest);
    // An input too short to be FRBM is compressed whole by Auto.
    EXPECT_EQ(torvik::nolt::unpack(torvik::nolt::pack(Mode::Auto, short_bm, 0), 0).bytes, short_bm);
}

}  // namespace
