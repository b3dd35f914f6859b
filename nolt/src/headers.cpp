#include "headers.hpp"

#include <algorithm>

namespace torvik::nolt {

namespace {

template <std::size_t N>
void put_u16(std::array<std::uint8_t, N>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

/// Bytes 0-7, alike in all three headers: "FR", the file type, paragraphs
/// and the file ID.
template <std::size_t N>
void put_common_fields(std::array<std::uint8_t, N>& bytes, std::uint16_t file_type, std::uint16_t paragraphs,
                       std::uint16_t file_id)
{
    put_u16(bytes, 0, TAG_FR);
    put_u16(bytes, 2, file_type);
    put_u16(bytes, PARAGRAPHS_OFFSET, paragraphs);
    put_u16(bytes, 6, file_id);
}

/// Bytes 0-11 of both NOLT headers, which differ only in their subtype.
template <std::size_t N>
void put_nolt_fields(std::array<std::uint8_t, N>& bytes, std::uint16_t subtype, std::uint16_t paragraphs,
                     std::uint16_t file_id, std::uint16_t data_size)
{
    put_common_fields(bytes, TAG_LZ, paragraphs, file_id);
    put_u16(bytes, 8, subtype);
    put_u16(bytes, 10, data_size);
}

}  // namespace

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint16_t paragraphs_for(std::uint64_t file_length)
{
    return static_cast<std::uint16_t>((file_length + 15) >> 4);
}

std::array<std::uint8_t, FRBM_HEADER_SIZE> FrbmHeader::bytes() const
{
    std::array<std::uint8_t, FRBM_HEADER_SIZE> out{};
    put_common_fields(out, TAG_BM, paragraphs, file_id);
    std::copy(descriptor.begin(), descriptor.end(), out.begin() + 8);
    return out;
}

std::array<std::uint8_t, LZDT_HEADER_SIZE> LzdtHeader::bytes() const
{
    std::array<std::uint8_t, LZDT_HEADER_SIZE> out{};
    put_nolt_fields(out, TAG_DT, paragraphs, file_id, data_size);
    return out;
}

std::array<std::uint8_t, LZBM_HEADER_SIZE> LzbmHeader::bytes() const
{
    std::array<std::uint8_t, LZBM_HEADER_SIZE> out{};
    put_nolt_fields(out, TAG_BM, paragraphs, file_id, data_size);
    std::copy(descriptor.begin(), descriptor.end(), out.begin() + 12);
    return out;
}

}  // namespace torvik::nolt
