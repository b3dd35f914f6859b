// The byte layout of the three file headers that the containers read and
// write, in both directions: each record makes its header's bytes and reads
// them back, and the tags by which a file's kind is told are read here too.
// Which header a file gets, and which inputs are refused, are the container
// rules (container.cpp); no offset is known outside this file's source.
// The three sizes are public, in container.hpp, for callers to use.
//
//   offset  FrbmHeader, 48   LzdtHeader, 12   LzbmHeader, 52
//    0      "FR"             "FR"             "FR"          signature
//    2      "BM"             "LZ"             "LZ"          file type
//    4      paragraphs       paragraphs       paragraphs
//    6      file_id          file_id          file_id
//    8      descriptor[40]   "DT"             "BM"          subtype
//   10                       data_size        data_size
//   12                                        descriptor[40]
//
// A NOLT file is an LZDT or LZBM header followed by the token stream up to
// the end of the file. Every numeric field is an unsigned 16-bit
// little-endian number; a two-byte tag is two ASCII bytes in file order,
// handled as one little-endian word. `paragraphs` is the length of the whole
// file in 16-byte units, rounded up; `data_size` the payload length, low 16
// bits. The LZBM form keeps an FRBM file's descriptor so that expansion can
// rebuild its header.
#pragma once

#include "torvik/nolt/container.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace torvik::nolt {

inline constexpr std::uint16_t TAG_FR = 0x5246;  // "FR"
inline constexpr std::uint16_t TAG_LZ = 0x5A4C;  // "LZ"
inline constexpr std::uint16_t TAG_BM = 0x4D42;  // "BM"
inline constexpr std::uint16_t TAG_DT = 0x5444;  // "DT"

inline constexpr std::size_t DESCRIPTOR_SIZE = 40;

/// Bytes 8-47 of an FRBM header. The platform reads it as four single
/// bytes, a 4-byte field and sixteen 2-byte items; the tool gives none of
/// them a meaning and copies all of it byte for byte, so no byte order
/// changes.
using Descriptor = std::array<std::uint8_t, DESCRIPTOR_SIZE>;

/// The tags at the start of a file, whatever it is: nothing where the file
/// is too short to hold the tag.
std::optional<std::uint16_t> signature_of(std::span<const std::uint8_t> file);  // bytes 0-1
std::optional<std::uint16_t> file_type_of(std::span<const std::uint8_t> file);  // bytes 2-3
std::optional<std::uint16_t> subtype_of(std::span<const std::uint8_t> file);    // bytes 8-9 of a NOLT header

/// Each record's read() takes the whole header and reads its fields, but
/// not its tags, which tell what kind of header it is (see the _of calls
/// above); bytes() writes the fields behind the header's own tags.
struct FrbmHeader {
    std::uint16_t paragraphs = 0;  // whole FRBM file in 16-byte units
    std::uint16_t file_id = 0;     // the ID of the run that wrote it
    Descriptor descriptor{};       // bytes 8-47, never interpreted

    static FrbmHeader read(std::span<const std::uint8_t, FRBM_HEADER_SIZE> bytes);
    std::array<std::uint8_t, FRBM_HEADER_SIZE> bytes() const;
};

struct LzdtHeader {
    std::uint16_t paragraphs = 0;  // header plus token stream in 16-byte units
    std::uint16_t file_id = 0;     // the ID of the run that wrote it
    std::uint16_t data_size = 0;   // payload length, low 16 bits

    static LzdtHeader read(std::span<const std::uint8_t, LZDT_HEADER_SIZE> bytes);
    std::array<std::uint8_t, LZDT_HEADER_SIZE> bytes() const;
};

struct LzbmHeader {
    std::uint16_t paragraphs = 0;  // header plus token stream in 16-byte units
    std::uint16_t file_id = 0;     // the ID of the run that wrote it
    std::uint16_t data_size = 0;   // FRBM file length minus its header, low 16 bits
    Descriptor descriptor{};       // bytes 8-47 of the FRBM header, unchanged

    static LzbmHeader read(std::span<const std::uint8_t, LZBM_HEADER_SIZE> bytes);
    std::array<std::uint8_t, LZBM_HEADER_SIZE> bytes() const;
};

}  // namespace torvik::nolt
