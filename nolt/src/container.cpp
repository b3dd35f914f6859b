#include "torvik/nolt/container.hpp"

#include "torvik/lzss/decoder.hpp"

#include <algorithm>
#include <array>

namespace torvik::nolt {

namespace {

constexpr std::size_t FILE_TYPE_OFFSET = 2;
constexpr std::size_t SUBTYPE_OFFSET = 8;
constexpr std::size_t DATA_SIZE_OFFSET = 10;
constexpr std::size_t FRBM_DESCRIPTOR_OFFSET = 8;
constexpr std::size_t LZBM_DESCRIPTOR_OFFSET = 12;

const char* describe(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::input_too_large: return "input too large to compress";
    case ErrorKind::not_frbm_file: return "input is not an FRBM file";
    case ErrorKind::not_nolt_file: return "input is not a NOLT file";
    }
    return "refused by the NOLT container rules";
}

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

/// The first `count` bytes of the input, or as many as it has.
std::vector<std::uint8_t> read_head(SeekableSource& input, std::size_t count)
{
    std::vector<std::uint8_t> head(count);
    input.seek(0);
    std::size_t filled = 0;
    while (filled < count) {
        const std::size_t got = input.read(std::span(head).subspan(filled));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    head.resize(filled);
    return head;
}

}  // namespace

Error::Error(ErrorKind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

PackPlan plan_pack(Mode mode, std::uint64_t file_size, std::span<const std::uint8_t> head)
{
    // The size limit comes first: an oversized file is refused for its size
    // in every mode, whatever its header.
    if (file_size > MAX_PACK_INPUT_SIZE) {
        throw Error(ErrorKind::input_too_large);
    }

    PackPlan plan;
    plan.payload_size = file_size;
    const bool frbm = mode != Mode::Forced && is_frbm(head);
    if (mode == Mode::Cut && !frbm) {
        throw Error(ErrorKind::not_frbm_file);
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
        throw Error(ErrorKind::not_nolt_file);
    }

    UnpackPlan plan;
    plan.data_size = read_u16(head, DATA_SIZE_OFFSET);
    plan.stream_offset = LZDT_HEADER_SIZE;
    if (read_u16(head, SUBTYPE_OFFSET) == TAG_BM) {
        // An LZBM header cut short has lost part of the descriptor that the
        // rebuilt FRBM header needs.
        if (head.size() < LZBM_HEADER_SIZE) {
            throw Error(ErrorKind::not_nolt_file);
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

void pack_file(Mode mode, SeekableSource& input, SeekableSink& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer)
{
    // A size that cannot be measured counts as too large.
    const std::uint64_t size = input.size().value_or(MAX_PACK_INPUT_SIZE + 1);
    const std::vector<std::uint8_t> head = read_head(input, FRBM_HEADER_SIZE);
    const PackPlan plan = plan_pack(mode, size, head);

    output.write(pack_header(plan, output_id));
    input.seek(plan.payload_offset);
    const lzss::EncodeStats stats = lzss::encode_stream(input, output, observer);

    // The length field counts the token stream, which is known only now;
    // the placeholder written above is overwritten in place.
    const std::uint16_t paragraphs = packed_paragraphs(plan, stats.code_bytes_out);
    const std::array<std::uint8_t, 2> field{static_cast<std::uint8_t>(paragraphs & 0xFF),
                                            static_cast<std::uint8_t>(paragraphs >> 8)};
    output.seek(PARAGRAPHS_OFFSET);
    output.write(field);
}

std::uint16_t unpack_file(SeekableSource& input, SeekableSink& output, std::uint16_t output_id)
{
    const std::vector<std::uint8_t> head = read_head(input, LZBM_HEADER_SIZE);
    const UnpackPlan plan = plan_unpack(head);

    output.write(unpack_header(plan, output_id));
    input.seek(plan.stream_offset);
    lzss::decode_stream(input, output);
    return plan.data_size;
}

std::vector<std::uint8_t> pack(Mode mode, std::span<const std::uint8_t> input, std::uint16_t output_id)
{
    MemorySource source(input);
    std::vector<std::uint8_t> packed;
    MemorySink sink(packed);
    lzss::EncodeObserver quiet;
    pack_file(mode, source, sink, output_id, quiet);
    return packed;
}

Unpacked unpack(std::span<const std::uint8_t> input, std::uint16_t output_id)
{
    MemorySource source(input);
    Unpacked result;
    MemorySink sink(result.bytes);
    result.data_size = unpack_file(source, sink, output_id);
    return result;
}

std::size_t MemorySource::read(std::span<std::uint8_t> buffer)
{
    if (next_ >= data_.size()) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), data_.size() - next_));
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(next_), count, buffer.begin());
    next_ += count;
    return count;
}

void MemorySink::write(std::span<const std::uint8_t> bytes)
{
    const std::uint64_t end = next_ + bytes.size();
    if (end > out_.size()) {
        out_.resize(static_cast<std::size_t>(end));
    }
    std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(next_));
    next_ = end;
}

}  // namespace torvik::nolt
