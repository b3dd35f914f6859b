// The rules of the NOLT container, apart from any file: which form a
// compression takes and what it writes in front of the token stream, and how
// an expansion reads a NOLT header. Every refusal happens here, before a
// single byte of output exists; the failures are thrown as ToolFailure.
#pragma once

#include "headers.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::app {

/// The operating mode, chosen by the switch letter.
enum class Mode {
    Cut,     // c: drop an FRBM header, compress the payload in LZDT form
    Auto,    // e: LZBM form for an FRBM file, LZDT form for anything else
    Forced,  // f: compress the whole input in LZDT form, header or not
    Expand,  // d: expand a NOLT file
};

enum class NoltForm {
    Lzdt,  // any data, 12-byte header
    Lzbm,  // an FRBM file's payload, 52-byte header keeping its descriptor
};

/// The largest input that compression accepts. data_size keeps only 16
/// bits, so a 65,536-byte payload is recorded as 0.
inline constexpr std::uint64_t MAX_PACK_INPUT_SIZE = 65536;

/// How a compression run lays out its output.
struct PackPlan {
    NoltForm form = NoltForm::Lzdt;
    std::uint64_t payload_offset = 0;  // where coding starts in the input: 0 or 48
    std::uint64_t payload_size = 0;    // bytes from there to the end
    Descriptor descriptor{};           // the input's, for the LZBM form

    std::size_t header_size() const { return form == NoltForm::Lzbm ? LZBM_HEADER_SIZE : LZDT_HEADER_SIZE; }
};

/// Chooses the form for compressing a file of `file_size` bytes whose first
/// bytes are `head` (up to 48 of them). An input too short for the 48-byte
/// FRBM header is not an FRBM file. Throws input_too_large, or in mode Cut
/// not_frbm_file.
PackPlan plan_pack(Mode mode, std::uint64_t file_size, std::span<const std::uint8_t> head);

/// The header to write in front of the token stream, with `paragraphs` still
/// 0: it is known only once the stream is complete.
std::vector<std::uint8_t> pack_header(const PackPlan& plan, std::uint16_t output_id);

/// The header's `paragraphs` once the token stream has `stream_size` bytes.
std::uint16_t packed_paragraphs(const PackPlan& plan, std::uint64_t stream_size);

/// What a NOLT header says.
struct UnpackPlan {
    NoltForm form = NoltForm::Lzdt;
    std::uint16_t data_size = 0;     // as recorded; shown after expansion
    std::size_t stream_offset = 0;   // where the token stream starts: 12 or 52
    Descriptor descriptor{};         // the stored FRBM descriptor, LZBM form
};

/// Reads the NOLT header at the start of `head` (the first bytes of the
/// input, up to 52). Any subtype other than "BM" is the LZDT form. Throws
/// not_nolt_file for a file without "FR" "LZ" or too short for its header.
UnpackPlan plan_unpack(std::span<const std::uint8_t> head);

/// The bytes that expansion writes before the data: the rebuilt FRBM header
/// for the LZBM form, nothing for the LZDT form.
std::vector<std::uint8_t> unpack_header(const UnpackPlan& plan, std::uint16_t output_id);

}  // namespace torvik::app
