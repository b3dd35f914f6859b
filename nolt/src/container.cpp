#include "torvik/nolt/container.hpp"

#include "headers.hpp"
#include "torvik/lzss/decoder.hpp"

#include <algorithm>
#include <cstddef>

namespace torvik::nolt {

namespace {

constexpr std::size_t FILE_TYPE_OFFSET = 2;
constexpr std::size_t FILE_ID_OFFSET = 6;
constexpr std::size_t SUBTYPE_OFFSET = 8;
constexpr std::size_t DATA_SIZE_OFFSET = 10;
constexpr std::size_t FRBM_DESCRIPTOR_OFFSET = 8;
constexpr std::size_t LZBM_DESCRIPTOR_OFFSET = 12;

const char* describe(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InputTooLarge: return "input too large to compress";
    case ErrorKind::NotFrbmFile: return "input is not an FRBM file";
    case ErrorKind::NotNoltFile: return "input is not a NOLT file";
    }
    return "refused by the NOLT container rules";
}

std::size_t header_size_of(Form form)
{
    return form == Form::Lzbm ? LZBM_HEADER_SIZE : LZDT_HEADER_SIZE;
}

Descriptor descriptor_at(std::span<const std::uint8_t> head, std::size_t offset)
{
    Descriptor descriptor{};
    std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(offset), DESCRIPTOR_SIZE, descriptor.begin());
    return descriptor;
}

/// An FRBM file is recognised by "BM" at bytes 2-3 alone; bytes 0-1 are not
/// examined. A file shorter than the header cannot be one.
bool is_frbm(std::span<const std::uint8_t> file)
{
    return file.size() >= FRBM_HEADER_SIZE && read_u16(file, FILE_TYPE_OFFSET) == TAG_BM;
}

/// The NOLT file for the whole of `input`: its header and token stream.
/// Throws before coding anything when the container rules refuse it.
std::vector<std::uint8_t> packed_file(PackMode mode, std::span<const std::uint8_t> input, std::uint16_t output_id,
                                      lzss::EncodeObserver& observer)
{
    // The size limit comes first: an oversized file is refused for its size
    // in every mode, whatever its header.
    if (input.size() > MAX_PACK_INPUT_SIZE) {
        throw Error(ErrorKind::InputTooLarge);
    }
    const bool frbm = mode != PackMode::Forced && is_frbm(input);
    if (mode == PackMode::Cut && !frbm) {
        throw Error(ErrorKind::NotFrbmFile);
    }
    const Form form = frbm && mode == PackMode::Auto ? Form::Lzbm : Form::Lzdt;
    const std::span<const std::uint8_t> payload = frbm ? input.subspan(FRBM_HEADER_SIZE) : input;

    const std::vector<std::uint8_t> stream = lzss::encode(payload, observer);

    // The length field counts the token stream, so the header can be made
    // only now.
    const std::uint16_t paragraphs = paragraphs_for(header_size_of(form) + stream.size());
    const auto data_size = static_cast<std::uint16_t>(payload.size() & 0xFFFF);
    std::vector<std::uint8_t> file;
    if (form == Form::Lzbm) {
        const auto header =
            LzbmHeader{paragraphs, output_id, data_size, descriptor_at(input, FRBM_DESCRIPTOR_OFFSET)}.bytes();
        file.assign(header.begin(), header.end());
    } else {
        const auto header = LzdtHeader{paragraphs, output_id, data_size}.bytes();
        file.assign(header.begin(), header.end());
    }
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

/// Up to `limit` bytes of `input`, fewer if it ends sooner; `ended` tells
/// whether it has said so, after which it must not be asked again. The
/// buffer grows as the bytes come, so that a small input does not pay for
/// clearing room for the largest, within room reserved once, so that a
/// large one is not copied from block to block on the way.
std::vector<std::uint8_t> read_up_to(lzss::ByteSource& input, std::size_t limit, bool& ended)
{
    constexpr std::size_t FIRST_ROOM = 4096;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(limit);
    std::size_t filled = 0;
    ended = false;
    while (filled < limit) {
        if (filled == bytes.size()) {
            bytes.resize(std::min(limit, std::max(FIRST_ROOM, 2 * bytes.size())));
        }
        const std::size_t got = lzss::read_checked(input, std::span(bytes).subspan(filled));
        if (got == 0) {
            ended = true;
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

/// The rest of an input of which the first bytes were read already: those
/// bytes, then whatever the input still gives.
class ResumedSource final : public lzss::ByteSource {
public:
    ResumedSource(std::span<const std::uint8_t> read_ahead, lzss::ByteSource& input, bool input_ended)
        : read_ahead_(read_ahead), input_(input), input_ended_(input_ended)
    {
    }

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        if (!read_ahead_.empty()) {
            const std::size_t count = std::min(buffer.size(), read_ahead_.size());
            std::copy_n(read_ahead_.begin(), count, buffer.begin());
            read_ahead_ = read_ahead_.subspan(count);
            return count;
        }
        return input_ended_ ? 0 : lzss::read_checked(input_, buffer);
    }

private:
    std::span<const std::uint8_t> read_ahead_;  // read already, not yet handed out
    lzss::ByteSource& input_;
    bool input_ended_;  // the input has reported its end while being read ahead
};

/// The bytes that expansion writes before the data: the rebuilt FRBM header
/// for the LZBM form, nothing for the LZDT form. The NOLT header's own
/// paragraphs and file ID are not used.
std::vector<std::uint8_t> rebuilt_header(const Header& header, std::span<const std::uint8_t> head,
                                         std::uint16_t output_id)
{
    if (header.form == Form::Lzdt) {
        return {};
    }
    // The 48-byte FRBM header plus the payload; 65,535 + 48 still fits.
    const FrbmHeader frbm{paragraphs_for(FRBM_HEADER_SIZE + std::uint64_t{header.data_size}), output_id,
                          descriptor_at(head, LZBM_DESCRIPTOR_OFFSET)};
    const auto bytes = frbm.bytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace

Error::Error(ErrorKind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

Error::~Error() = default;

Header read_header(std::span<const std::uint8_t> file_start)
{
    if (file_start.size() < LZDT_HEADER_SIZE || read_u16(file_start, 0) != TAG_FR ||
        read_u16(file_start, FILE_TYPE_OFFSET) != TAG_LZ) {
        throw Error(ErrorKind::NotNoltFile);
    }
    Header header;
    // Any subtype but "BM" is read as the LZDT form; "DT" is not required.
    header.form = read_u16(file_start, SUBTYPE_OFFSET) == TAG_BM ? Form::Lzbm : Form::Lzdt;
    header.paragraphs = read_u16(file_start, PARAGRAPHS_OFFSET);
    header.file_id = read_u16(file_start, FILE_ID_OFFSET);
    header.data_size = read_u16(file_start, DATA_SIZE_OFFSET);
    // An LZBM header cut short has lost part of the descriptor that the
    // rebuilt FRBM header needs.
    if (file_start.size() < header_size_of(header.form)) {
        throw Error(ErrorKind::NotNoltFile);
    }
    return header;
}

void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer)
{
    // The size is what the input really holds, not what a file system says
    // of it; one byte beyond the limit is enough to refuse it, and nothing
    // more is read.
    bool ended = false;
    const std::vector<std::uint8_t> data = read_up_to(input, MAX_PACK_INPUT_SIZE + 1, ended);
    output.write(packed_file(mode, data, output_id, observer));
}

ExpandedSizes unpack_file(lzss::ByteSource& input, lzss::ByteSink& output, std::uint16_t output_id)
{
    // An LZDT file needs only its first 12 bytes; whatever was read beyond
    // the header is the start of the token stream.
    bool ended = false;
    const std::vector<std::uint8_t> head = read_up_to(input, LZBM_HEADER_SIZE, ended);
    const Header header = read_header(head);

    output.write(rebuilt_header(header, head, output_id));
    ResumedSource stream(std::span<const std::uint8_t>(head).subspan(header_size_of(header.form)), input, ended);
    return {header.data_size, lzss::decode_stream(stream, output)};
}

std::vector<std::uint8_t> pack(PackMode mode, std::span<const std::uint8_t> input, std::uint16_t output_id)
{
    lzss::EncodeObserver quiet;
    return packed_file(mode, input, output_id, quiet);
}

Unpacked unpack(std::span<const std::uint8_t> input, std::uint16_t output_id)
{
    const Header header = read_header(input);
    Unpacked result;
    result.bytes = rebuilt_header(header, input, output_id);
    const std::vector<std::uint8_t> payload = lzss::decode(input.subspan(header_size_of(header.form)));
    result.bytes.insert(result.bytes.end(), payload.begin(), payload.end());
    result.sizes = {header.data_size, payload.size()};
    return result;
}

}  // namespace torvik::nolt
