#include "torvik/nolt/container.hpp"

#include "headers.hpp"
#include "torvik/lzss/decoder.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace torvik::nolt {

namespace {

// The modes are numbered from 0 up in the list's order, with no gap: a
// number that a binding passes names a mode exactly when it is below the
// list's length.
static_assert([] {
    for (std::size_t i = 0; i < std::size(PACK_MODES); ++i) {
        if (static_cast<std::size_t>(PACK_MODES[i]) != i) {
            return false;
        }
    }
    return true;
}());

const char* describe(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InputTooLarge: return "input too large to compress";
    case ErrorKind::NotFrbmFile: return "input is not an FRBM file";
    case ErrorKind::NotNoltFile: return "input is not a NOLT file";
    case ErrorKind::HeaderCutShort: return "input ends inside its NOLT header";
    }
    return "refused by the NOLT container rules";
}

std::size_t header_size_of(Form form)
{
    return form == Form::Lzbm ? LZBM_HEADER_SIZE : LZDT_HEADER_SIZE;
}

/// An FRBM file is recognised by "BM" at bytes 2-3 alone; bytes 0-1 are not
/// examined. A file shorter than the header cannot be one.
bool is_frbm(std::span<const std::uint8_t> file)
{
    return file.size() >= FRBM_HEADER_SIZE && file_type_of(file) == TAG_BM;
}

/// The NOLT file for the whole of `input`: its header and token stream.
/// Throws before coding anything when the container rules refuse it.
std::vector<std::uint8_t> packed_file(PackMode mode, std::span<const std::uint8_t> input, std::uint16_t output_id,
                                      lzss::EncodeObserver& observer, const lzss::EncodeOptions& options)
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

    const std::vector<std::uint8_t> stream = lzss::encode(payload, observer, options);

    // The length field counts the token stream, so the header can be made
    // only now.
    const std::uint16_t paragraphs = paragraphs_for(header_size_of(form) + stream.size());
    const auto data_size = static_cast<std::uint16_t>(payload.size() & 0xFFFF);
    std::vector<std::uint8_t> file;
    if (form == Form::Lzbm) {
        const Descriptor descriptor = FrbmHeader::read(input.first<FRBM_HEADER_SIZE>()).descriptor;
        const auto header = LzbmHeader{paragraphs, output_id, data_size, descriptor}.bytes();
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
    while (filled < limit && !ended) {
        bytes.resize(std::min(limit, std::max(FIRST_ROOM, 2 * bytes.size())));
        filled += lzss::read_until_full(input, std::span(bytes).subspan(filled));
        ended = filled < bytes.size();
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
        if (!read_ahead_.rest().empty()) {
            return read_ahead_.read(buffer);
        }
        return input_ended_ ? 0 : lzss::read_checked(input_, buffer);
    }

private:
    lzss::SpanSource read_ahead_;  // read already, not yet handed out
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
                          LzbmHeader::read(head.first<LZBM_HEADER_SIZE>()).descriptor};
    const auto bytes = frbm.bytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace

Error::Error(ErrorKind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

Error::~Error() = default;

Header read_header(std::span<const std::uint8_t> file_start)
{
    if (signature_of(file_start) != TAG_FR || file_type_of(file_start) != TAG_LZ) {
        throw Error(ErrorKind::NotNoltFile);
    }
    // Any subtype but "BM" is read as the LZDT form; "DT" is not required.
    // A header cut short would leave fields unknown, and in the LZBM form
    // part of the descriptor that the rebuilt FRBM header needs.
    const Form form = subtype_of(file_start) == TAG_BM ? Form::Lzbm : Form::Lzdt;
    if (file_start.size() < header_size_of(form)) {
        throw Error(ErrorKind::HeaderCutShort);
    }
    if (form == Form::Lzdt) {
        const LzdtHeader lzdt = LzdtHeader::read(file_start.first<LZDT_HEADER_SIZE>());
        return {Form::Lzdt, lzdt.file_id, lzdt.paragraphs, lzdt.data_size};
    }
    const LzbmHeader lzbm = LzbmHeader::read(file_start.first<LZBM_HEADER_SIZE>());
    return {Form::Lzbm, lzbm.file_id, lzbm.paragraphs, lzbm.data_size};
}

void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer, const lzss::EncodeOptions& options)
{
    // The size is what the input really holds, not what a file system says
    // of it; one byte beyond the limit is enough to refuse it, and nothing
    // more is read.
    bool ended = false;
    const std::vector<std::uint8_t> data = read_up_to(input, MAX_PACK_INPUT_SIZE + 1, ended);
    output.write(packed_file(mode, data, output_id, observer, options));
}

void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer)
{
    pack_file(mode, input, output, output_id, observer, lzss::EncodeOptions{});
}

void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output, std::uint16_t output_id)
{
    lzss::EncodeObserver quiet;
    pack_file(mode, input, output, output_id, quiet);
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

std::vector<std::uint8_t> pack(PackMode mode, std::span<const std::uint8_t> input, std::uint16_t output_id,
                               const lzss::EncodeOptions& options)
{
    lzss::EncodeObserver quiet;
    return packed_file(mode, input, output_id, quiet, options);
}

std::vector<std::uint8_t> pack(PackMode mode, std::span<const std::uint8_t> input, std::uint16_t output_id)
{
    return pack(mode, input, output_id, lzss::EncodeOptions{});
}

Unpacked unpack(std::span<const std::uint8_t> input, std::uint16_t output_id)
{
    const Header header = read_header(input);
    Unpacked result;
    result.bytes = rebuilt_header(header, input, output_id);
    const std::size_t header_size = result.bytes.size();
    lzss::decode(input.subspan(header_size_of(header.form)), result.bytes);
    result.sizes = {header.data_size, result.bytes.size() - header_size};
    return result;
}

}  // namespace torvik::nolt
