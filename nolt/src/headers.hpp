// The three file headers that the tool reads and writes.
//
//   FrbmHeader  48 bytes  "FR" "BM" paragraphs file_id descriptor[40]
//   LzdtHeader  12 bytes  "FR" "LZ" paragraphs file_id "DT" data_size
//   LzbmHeader  52 bytes  "FR" "LZ" paragraphs file_id "BM" data_size descriptor[40]
//
// A NOLT file is an LZDT or LZBM header followed by the token stream up to
// the end of the file. Every numeric field is an unsigned 16-bit
// little-endian number; a two-byte tag is two ASCII bytes in file order,
// handled as one little-endian word. `paragraphs` is the length of the whole
// file in 16-byte units, rounded up; `data_size` the payload length, low 16
// bits. The LZBM form keeps an FRBM file's descriptor so that expansion can
// rebuild its header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace torvik::nolt {

inline constexpr std::uint16_t TAG_FR = 0x5246;  // "FR"
inline constexpr std::uint16_t TAG_LZ = 0x5A4C;  // "LZ"
inline constexpr std::uint16_t TAG_BM = 0x4D42;  // "BM"
inline constexpr std::uint16_t TAG_DT = 0x5444;  // "DT"

inline constexpr std::size_t FRBM_HEADER_SIZE = 48;
inline constexpr std::size_t LZDT_HEADER_SIZE = 12;
inline constexpr std::size_t LZBM_HEADER_SIZE = 52;
inline constexpr std::size_t DESCRIPTOR_SIZE = 40;

/// Bytes 8-47 of an FRBM header. The platform reads it as four single
/// bytes, a 4-byte field and sixteen 2-byte items; the tool gives none of
/// them a meaning and copies all of it byte for byte, so no byte order
/// changes.
using Descriptor = std::array<std::uint8_t, DESCRIPTOR_SIZE>;

/// The u16 LE at `offset` of `bytes`.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset);

/// A file length in 16-byte units, rounded up, kept to 16 bits.
std::uint16_t paragraphs_for(std::uint64_t file_length);

struct FrbmHeader {
    std::uint16_t paragraphs = 0;  // whole FRBM file in 16-byte units
    std::uint16_t file_id = 0;     // the run's output ID
    Descriptor descriptor{};       // carried over from the LZBM header

    std::array<std::uint8_t, FRBM_HEADER_SIZE> bytes() const;
};

struct LzdtHeader {
    std::uint16_t paragraphs = 0;  // header plus token stream in 16-byte units
    std::uint16_t file_id = 0;     // the run's output ID
    std::uint16_t data_size = 0;   // payload length, low 16 bits

    std::array<std::uint8_t, LZDT_HEADER_SIZE> bytes() const;
};

struct LzbmHeader {
    std::uint16_t paragraphs = 0;  // header plus token stream in 16-byte units
    std::uint16_t file_id = 0;     // the run's output ID
    std::uint16_t data_size = 0;   // FRBM file length minus its header, low 16 bits
    Descriptor descriptor{};       // bytes 8-47 of the FRBM header, unchanged

    std::array<std::uint8_t, LZBM_HEADER_SIZE> bytes() const;
};

/// Where `paragraphs` sits in every header; compression rewrites it there
/// once the length of the token stream is known.
inline constexpr std::size_t PARAGRAPHS_OFFSET = 4;

}  // namespace torvik::nolt
