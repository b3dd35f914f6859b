/*
 * Lays out the three header structs as bytes, low byte first whatever the host's byte order, with
 * the matching 16-bit read and the paragraph rounding that planning code shares.
 */
#include "torvik/nolt/headers.hpp"

#include <algorithm>

namespace torvik::nolt {

namespace {

template <std::size_t N>
void put_u16(std::array<std::uint8_t, N>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// The span's index is unchecked, so the caller must first make sure that offset + 1 lies inside
// it, as plan_unpack does by testing the head's size.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint16_t paragraphs_for(std::uint64_t file_length)
{
    // Adding 15 counts a partial paragraph as whole: 48 bytes give 63 >> 4 = 3, 49 give 64 >> 4 =
    // 4.
    return static_cast<std::uint16_t>((file_length + 15) >> 4);
}

std::array<std::uint8_t, FRBM_HEADER_SIZE> FrbmHeader::bytes() const
{
    std::array<std::uint8_t, FRBM_HEADER_SIZE> out{};
    put_u16(out, 0, TAG_FR);
    put_u16(out, 2, TAG_BM);
    put_u16(out, PARAGRAPHS_OFFSET, paragraphs);
    put_u16(out, 6, file_id);
    std::copy(descriptor.begin(), descriptor.end(), out.begin() + 8);
    return out;
}

std::array<std::uint8_t, LZDT_HEADER_SIZE> LzdtHeader::bytes() const
{
    std::array<std::uint8_t, LZDT_HEADER_SIZE> out{};
    put_u16(out, 0, TAG_FR);
    put_u16(out, 2, TAG_LZ);
    put_u16(out, PARAGRAPHS_OFFSET, paragraphs);
    put_u16(out, 6, file_id);
    put_u16(out, 8, TAG_DT);
    put_u16(out, 10, data_size);
    return out;
}

std::array<std::uint8_t, LZBM_HEADER_SIZE> LzbmHeader::bytes() const
{
    std::array<std::uint8_t, LZBM_HEADER_SIZE> out{};
    put_u16(out, 0, TAG_FR);
    put_u16(out, 2, TAG_LZ);
    put_u16(out, PARAGRAPHS_OFFSET, paragraphs);
    put_u16(out, 6, file_id);
    // plan_unpack tells this form from LZDT by this tag alone, then takes the descriptor from byte
    // 12, not 8 as in FRBM.
    put_u16(out, 8, TAG_BM);
    put_u16(out, 10, data_size);
    std::copy(descriptor.begin(), descriptor.end(), out.begin() + 12);
    return out;
}

}  // namespace torvik::nolt
