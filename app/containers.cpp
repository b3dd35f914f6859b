#include "containers.hpp"

#include "failure.hpp"
#include "torvik/lzss/decoder.hpp"

#include <array>

namespace torvik::app {

namespace {

/// The first `count` bytes of the input, or as many as it has.
std::vector<std::uint8_t> read_head(InputFile& input, std::size_t count)
{
    std::vector<std::uint8_t> head(count);
    input.seek(0);
    head.resize(input.read_up_to(head));
    return head;
}

}  // namespace

void pack_file(Mode mode, InputFile& input, OutputFile& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer)
{
    // A size that cannot be measured counts as too large.
    const std::uint64_t size = input.measure_size().value_or(MAX_PACK_INPUT_SIZE + 1);
    const std::vector<std::uint8_t> head = read_head(input, FRBM_HEADER_SIZE);
    const PackPlan plan = plan_pack(mode, size, head);

    output.write(pack_header(plan, output_id));
    input.seek(plan.payload_offset);
    const lzss::EncodeStats stats = lzss::encode_stream(input, output, observer);

    // The header's length field counts the token stream, which is known only
    // now; the placeholder written above is overwritten in place.
    const std::uint16_t paragraphs = packed_paragraphs(plan, stats.code_bytes_out);
    const std::array<std::uint8_t, 2> field{static_cast<std::uint8_t>(paragraphs & 0xFF),
                                            static_cast<std::uint8_t>(paragraphs >> 8)};
    output.seek(PARAGRAPHS_OFFSET);
    output.write(field);
}

void finish_files(InputFile& input, OutputFile& output)
{
    const bool read_whole = !input.read_failed();
    input.close();
    const bool written = output.close();
    if (!read_whole) {
        output.discard();
        throw ToolFailure(Failure::input_read_failed);
    }
    if (!written) {
        output.discard();
        throw ToolFailure(Failure::output_write_failed);
    }
}

std::uint16_t unpack_file(InputFile& input, OutputFile& output, std::uint16_t output_id)
{
    const std::vector<std::uint8_t> head = read_head(input, LZBM_HEADER_SIZE);
    const UnpackPlan plan = plan_unpack(head);

    output.write(unpack_header(plan, output_id));
    input.seek(plan.stream_offset);
    lzss::decode_stream(input, output);
    return plan.data_size;
}

}  // namespace torvik::app
