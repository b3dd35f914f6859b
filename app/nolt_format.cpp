#include "nolt_format.hpp"

#include "failure.hpp"

#include <algorithm>

namespace torvik::app {

namespace {

constexpr std::size_t FILE_TYPE_OFFSET = 2;
constexpr std::size_t SUBTYPE_OFFSET = 8;
constexpr std::size_t DATA_SIZE_OFFSET = 10;
constexpr std::size_t FRBM_DESCRIPTOR_OFFSET = 8;
constexpr std::size_t LZBM_DESCRIPTOR_OFFSET = 12;

Descriptor descriptor_at(std::span<const std::uint8_t> head, std::size_t offset)
{
    Descriptor descriptor{};
    std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(offset), DESCRIPTOR_SIZE, descriptor.begin());
    return descriptor;
}

/// An FRBM file is recognised by "BM" at bytes 2-3 alone; bytes 0-1 are not
/// examined. A file shorter than the header cannot be one.
bool is_frbm(std::span<const std::uint8_t> head)
{
    return head.size() >= FRBM_HEADER_SIZE && read_u16(head, FILE_TYPE_OFFSET) == TAG_BM;
}

}  // namespace

PackPlan plan_pack(Mode mode, std::uint64_t file_size, std::span<const std::uint8_t> head)
{
    // The size limit comes first: an oversized file is refused for its size
    // in every mode, whatever its header.
    if (file_size > MAX_PACK_INPUT_SIZE) {
        throw ToolFailure(Failure::input_too_large);
    }

    PackPlan plan;
    plan.payload_size = file_size;
    const bool frbm = mode != Mode::Forced && is_frbm(head);
    if (mode == Mode::Cut && !frbm) {
        throw ToolFailure(Failure::not_frbm_file);
    }
    if (frbm) {
        plan.payload_offset = FRBM_HEADER_SIZE;
        plan.payload_size = file_size - FRBM_HEADER_SIZE;
        if (mode == Mode::Auto) {
            plan.form = NoltForm::Lzbm;
            plan.descriptor = descriptor_at(head, FRBM_DESCRIPTOR_OFFSET);
        }
    }
    return plan;
}

std::vector<std::uint8_t> pack_header(const PackPlan& plan, std::uint16_t output_id)
{
    const auto data_size = static_cast<std::uint16_t>(plan.payload_size & 0xFFFF);
    if (plan.form == NoltForm::Lzbm) {
        const auto bytes = LzbmHeader{0, output_id, data_size, plan.descriptor}.bytes();
        return {bytes.begin(), bytes.end()};
    }
    const auto bytes = LzdtHeader{0, output_id, data_size}.bytes();
    return {bytes.begin(), bytes.end()};
}

std::uint16_t packed_paragraphs(const PackPlan& plan, std::uint64_t stream_size)
{
    return paragraphs_for(plan.header_size() + stream_size);
}

UnpackPlan plan_unpack(std::span<const std::uint8_t> head)
{
    if (head.size() < LZDT_HEADER_SIZE || read_u16(head, 0) != TAG_FR ||
        read_u16(head, FILE_TYPE_OFFSET) != TAG_LZ) {
        throw ToolFailure(Failure::not_nolt_file);
    }

    UnpackPlan plan;
    plan.data_size = read_u16(head, DATA_SIZE_OFFSET);
    plan.stream_offset = LZDT_HEADER_SIZE;
    if (read_u16(head, SUBTYPE_OFFSET) == TAG_BM) {
        // An LZBM header cut short has lost part of the descriptor that the
        // rebuilt FRBM header needs.
        if (head.size() < LZBM_HEADER_SIZE) {
            throw ToolFailure(Failure::not_nolt_file);
        }
        plan.form = NoltForm::Lzbm;
        plan.stream_offset = LZBM_HEADER_SIZE;
        plan.descriptor = descriptor_at(head, LZBM_DESCRIPTOR_OFFSET);
    }
    return plan;
}

std::vector<std::uint8_t> unpack_header(const UnpackPlan& plan, std::uint16_t output_id)
{
    if (plan.form == NoltForm::Lzdt) {
        return {};
    }
    // The 48-byte FRBM header plus the payload; 65,535 + 48 still fits.
    const FrbmHeader header{paragraphs_for(FRBM_HEADER_SIZE + std::uint64_t{plan.data_size}), output_id,
                            plan.descriptor};
    const auto bytes = header.bytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace torvik::app
