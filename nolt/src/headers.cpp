/*
 * Translates header records to and from their bytes, using one set of offsets in both directions
 * so that what is written reads back at the same place. Reading goes from a fixed-size span
 * through the small get helpers into a record. Writing fills a zeroed array through the put
 * helpers, the two NOLT forms sharing one. The tag look-ups take a file of unknown length and
 * check it, so they can run before a header size has been settled.
 */
#include "headers.hpp"

#include <algorithm>

namespace torvik::nolt {

namespace {

// Where each field stands, as the table in headers.hpp draws it. Bytes 0-7
// are alike in all three headers, bytes 8-11 in both NOLT headers.
constexpr std::size_t SIGNATURE_OFFSET = 0;
constexpr std::size_t FILE_TYPE_OFFSET = 2;
constexpr std::size_t PARAGRAPHS_OFFSET = 4;
constexpr std::size_t FILE_ID_OFFSET = 6;
constexpr std::size_t SUBTYPE_OFFSET = 8;
constexpr std::size_t DATA_SIZE_OFFSET = 10;
// The same offset as the subtype: bytes 8-9 are descriptor data in an FRBM file and a tag in a
// NOLT file.
constexpr std::size_t FRBM_DESCRIPTOR_OFFSET = 8;
constexpr std::size_t LZBM_DESCRIPTOR_OFFSET = 12;

// Each header ends with its last field: nothing is left over or overlaps.
static_assert(FRBM_DESCRIPTOR_OFFSET + DESCRIPTOR_SIZE == FRBM_HEADER_SIZE);
static_assert(DATA_SIZE_OFFSET + 2 == LZDT_HEADER_SIZE);
static_assert(LZBM_DESCRIPTOR_OFFSET + DESCRIPTOR_SIZE == LZBM_HEADER_SIZE);

std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Built byte by byte, the result doesn't depend on the host's byte order: 0x46, 0x52 gives
    // 0x5246. Nothing here checks the length, so offset + 1 must lie inside the span.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::optional<std::uint16_t> tag_at(std::span<const std::uint8_t> file, std::size_t offset)
{
    // Adding to the offset avoids the unsigned wrap that size() - 2 would give for a file of 0 or
    // 1 bytes. A tag at offset 8 needs 10 bytes.
    if (file.size() < offset + 2) {
        return std::nullopt;
    }
    return get_u16(file, offset);
}

Descriptor get_descriptor(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    Descriptor descriptor{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), DESCRIPTOR_SIZE, descriptor.begin());
    return descriptor;
}

void put_descriptor(std::span<std::uint8_t> bytes, std::size_t offset, const Descriptor& descriptor)
{
    std::copy(descriptor.begin(), descriptor.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

/// Bytes 0-7, alike in all three headers: "FR", the file type, paragraphs
/// and the file ID.
void put_common_fields(std::span<std::uint8_t> bytes, std::uint16_t file_type, std::uint16_t paragraphs,
                       std::uint16_t file_id)
{
    put_u16(bytes, SIGNATURE_OFFSET, TAG_FR);
    put_u16(bytes, FILE_TYPE_OFFSET, file_type);
    put_u16(bytes, PARAGRAPHS_OFFSET, paragraphs);
    put_u16(bytes, FILE_ID_OFFSET, file_id);
}

/// Bytes 0-11 of both NOLT headers, which differ only in their subtype.
void put_nolt_fields(std::span<std::uint8_t> bytes, std::uint16_t subtype, std::uint16_t paragraphs,
                     std::uint16_t file_id, std::uint16_t data_size)
{
    put_common_fields(bytes, TAG_LZ, paragraphs, file_id);
    put_u16(bytes, SUBTYPE_OFFSET, subtype);
    put_u16(bytes, DATA_SIZE_OFFSET, data_size);
}

}  // namespace

std::optional<std::uint16_t> signature_of(std::span<const std::uint8_t> file)
{
    return tag_at(file, SIGNATURE_OFFSET);
}

std::optional<std::uint16_t> file_type_of(std::span<const std::uint8_t> file)
{
    return tag_at(file, FILE_TYPE_OFFSET);
}

// Meaningful only once the file type is known to be "LZ"; for an FRBM file this returns the first
// two descriptor bytes.
std::optional<std::uint16_t> subtype_of(std::span<const std::uint8_t> file)
{
    return tag_at(file, SUBTYPE_OFFSET);
}

std::uint16_t paragraphs_for(std::uint64_t file_length)
{
    // Adding 15 rounds up before the division by 16: 48 bytes give 3, 49 give 4, and 0 gives 0.
    // The cast keeps the low 16 bits, so 1,048,560 bytes give 65535 and one byte more gives 0.
    return static_cast<std::uint16_t>((file_length + 15) >> 4);
}

FrbmHeader FrbmHeader::read(std::span<const std::uint8_t, FRBM_HEADER_SIZE> bytes)
{
    return {get_u16(bytes, PARAGRAPHS_OFFSET), get_u16(bytes, FILE_ID_OFFSET),
            get_descriptor(bytes, FRBM_DESCRIPTOR_OFFSET)};
}

std::array<std::uint8_t, FRBM_HEADER_SIZE> FrbmHeader::bytes() const
{
    std::array<std::uint8_t, FRBM_HEADER_SIZE> out{};
    put_common_fields(out, TAG_BM, paragraphs, file_id);
    put_descriptor(out, FRBM_DESCRIPTOR_OFFSET, descriptor);
    return out;
}

LzdtHeader LzdtHeader::read(std::span<const std::uint8_t, LZDT_HEADER_SIZE> bytes)
{
    // Values are matched to fields by position, and all three have one type, so reordering the
    // struct's fields would swap them without a compile error.
    return {get_u16(bytes, PARAGRAPHS_OFFSET), get_u16(bytes, FILE_ID_OFFSET), get_u16(bytes, DATA_SIZE_OFFSET)};
}

std::array<std::uint8_t, LZDT_HEADER_SIZE> LzdtHeader::bytes() const
{
    std::array<std::uint8_t, LZDT_HEADER_SIZE> out{};
    put_nolt_fields(out, TAG_DT, paragraphs, file_id, data_size);
    return out;
}

LzbmHeader LzbmHeader::read(std::span<const std::uint8_t, LZBM_HEADER_SIZE> bytes)
{
    return {get_u16(bytes, PARAGRAPHS_OFFSET), get_u16(bytes, FILE_ID_OFFSET), get_u16(bytes, DATA_SIZE_OFFSET),
            get_descriptor(bytes, LZBM_DESCRIPTOR_OFFSET)};
}

std::array<std::uint8_t, LZBM_HEADER_SIZE> LzbmHeader::bytes() const
{
    std::array<std::uint8_t, LZBM_HEADER_SIZE> out{};
    // "BM" goes in as the subtype at byte 8 here, whereas FrbmHeader writes the same tag as the
    // file type at byte 2.
    put_nolt_fields(out, TAG_BM, paragraphs, file_id, data_size);
    put_descriptor(out, LZBM_DESCRIPTOR_OFFSET, descriptor);
    return out;
}

}  // namespace torvik::nolt
