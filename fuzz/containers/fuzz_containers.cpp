// Arbitrary bytes through the container layer in every mode, in memory, so
// that a run costs what the coding costs and no more. The expectations are
// worked out here from the file layouts, not from the library's own
// helpers:
//   - a refusal comes for exactly the inputs that the rules refuse, and
//     with its own kind;
//   - every header field of a NOLT file agrees with the input and with the
//     file's own length, and reading the header back gives the same fields;
//   - expanding it again gives back the payload, behind a rebuilt FRBM
//     header for the LZBM form;
//   - expanding any file that reads as a NOLT file writes the header that
//     its fields call for, and reports the sizes it wrote;
//   - the operations over a source and a sink, read in small pieces, write
//     what their in-memory forms return, and refuse what they refuse;
//   - the smallest file passes the same checks, is refused as the default
//     one is, and is never larger than it.
// The tool's files layer has a target of its own (fuzz/files).
#include "nolt_files.hpp"
#include "test_sink.hpp"
#include "test_source.hpp"
#include "torvik/nolt/container.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

using torvik::nolt::ErrorKind;
using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;
/// The encoder's choices of a compression; none for the calls without them.
using Choices = std::optional<torvik::lzss::EncodeOptions>;

constexpr std::uint16_t ID = 0x1234;
constexpr std::size_t FRBM_HEADER = 48;
constexpr std::size_t LZDT_HEADER = 12;
constexpr std::size_t LZBM_HEADER = 52;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

unsigned u16_at(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return bytes[offset] | (unsigned{bytes[offset + 1]} << 8);
}

bool tag_at(std::span<const std::uint8_t> bytes, std::size_t offset, char first, char second)
{
    return bytes.size() >= offset + 2 && bytes[offset] == static_cast<std::uint8_t>(first) &&
           bytes[offset + 1] == static_cast<std::uint8_t>(second);
}

/// What an operation gave: its bytes and, for an expansion, its sizes, or
/// its refusal.
struct Result {
    Bytes bytes;
    std::optional<ErrorKind> refusal;
    std::uint16_t data_size = 0;     // of an expansion, as the header records it
    std::uint64_t payload_size = 0;  // of an expansion, as the stream gave it

    bool operator==(const Result&) const = default;
};

Result refused(const torvik::nolt::Error& refusal)
{
    Result result;
    result.refusal = refusal.kind();
    return result;
}

Result pack(PackMode mode, std::span<const std::uint8_t> data, const Choices& choices)
{
    try {
        return {choices ? torvik::nolt::pack(mode, data, ID, *choices) : torvik::nolt::pack(mode, data, ID),
                std::nullopt, 0, 0};
    } catch (const torvik::nolt::Error& refusal) {
        return refused(refusal);
    }
}

Result unpack(std::span<const std::uint8_t> data)
{
    try {
        torvik::nolt::Unpacked unpacked = torvik::nolt::unpack(data, ID);
        return {std::move(unpacked.bytes), std::nullopt, unpacked.sizes.data_size, unpacked.sizes.payload_size};
    } catch (const torvik::nolt::Error& refusal) {
        return refused(refusal);
    }
}

/// An operation over a source that hands out `chunk` bytes a read and a
/// sink that keeps what it is given; `operation(source, sink)` returns the
/// sizes of an expansion, or zeros. A refusal must come before anything is
/// written, and no source is asked again once it has ended.
template <typename Operation>
Result through_streams(std::span<const std::uint8_t> data, std::size_t chunk, const Operation& operation)
{
    torvik::test::TestSource source(data);
    source.in_chunks_of(chunk);
    torvik::test::CollectingSink sink;
    Result result;
    try {
        const torvik::nolt::ExpandedSizes sizes = operation(source, sink);
        result.data_size = sizes.data_size;
        result.payload_size = sizes.payload_size;
    } catch (const torvik::nolt::Error& refusal) {
        check(sink.written.empty());
        result = refused(refusal);
    }
    check(source.reads_after_end() == 0);
    result.bytes = std::move(sink.written);
    return result;
}

Result pack_file(PackMode mode, std::span<const std::uint8_t> data, std::size_t chunk, const Choices& choices)
{
    return through_streams(data, chunk, [&](torvik::lzss::ByteSource& source, torvik::lzss::ByteSink& sink) {
        if (choices) {
            torvik::lzss::EncodeObserver quiet;
            torvik::nolt::pack_file(mode, source, sink, ID, quiet, *choices);
        } else {
            torvik::nolt::pack_file(mode, source, sink, ID);
        }
        return torvik::nolt::ExpandedSizes{};
    });
}

Result unpack_file(std::span<const std::uint8_t> data, std::size_t chunk)
{
    return through_streams(data, chunk, [](torvik::lzss::ByteSource& source, torvik::lzss::ByteSink& sink) {
        return torvik::nolt::unpack_file(source, sink, ID);
    });
}

bool is_frbm(std::span<const std::uint8_t> data)
{
    return data.size() >= FRBM_HEADER && tag_at(data, 2, 'B', 'M');
}

/// The FRBM header that expanding an LZBM file with `descriptor` and
/// `data_size` writes.
Bytes rebuilt_frbm_header(std::span<const std::uint8_t> descriptor, unsigned data_size)
{
    const auto paragraphs = static_cast<unsigned>((FRBM_HEADER + data_size + 15) / 16);
    return torvik::test::as_vector(torvik::test::frbm_header(paragraphs, ID, torvik::test::as_string(descriptor)));
}

/// Compresses `data` in `mode`, checks the result, and returns it.
Result check_compression(PackMode mode, std::span<const std::uint8_t> data, const Choices& choices)
{
    Result packed = pack(mode, data, choices);
    const bool frbm = mode != PackMode::Forced && is_frbm(data);
    if (data.size() > torvik::nolt::MAX_PACK_INPUT_SIZE) {
        check(packed.refusal == ErrorKind::InputTooLarge);
        return packed;
    }
    if (mode == PackMode::Cut && !frbm) {
        check(packed.refusal == ErrorKind::NotFrbmFile);
        return packed;
    }
    check(!packed.refusal);

    const bool lzbm = frbm && mode == PackMode::Auto;
    const std::span<const std::uint8_t> payload = frbm ? data.subspan(FRBM_HEADER) : data;
    const Bytes& file = packed.bytes;
    check(file.size() >= (lzbm ? LZBM_HEADER : LZDT_HEADER));
    check(tag_at(file, 0, 'F', 'R') && tag_at(file, 2, 'L', 'Z'));
    check(u16_at(file, 4) == (file.size() + 15) / 16);
    check(u16_at(file, 6) == ID);
    check(lzbm ? tag_at(file, 8, 'B', 'M') : tag_at(file, 8, 'D', 'T'));
    check(u16_at(file, 10) == (payload.size() & 0xFFFF));
    if (lzbm) {
        check(std::equal(data.begin() + 8, data.begin() + FRBM_HEADER, file.begin() + LZDT_HEADER));
    }
    // Nothing costs more than a literal, and a flag byte per eight.
    const std::size_t stream_size = file.size() - (lzbm ? LZBM_HEADER : LZDT_HEADER);
    check(stream_size <= payload.size() + (payload.size() + 7) / 8);
    check(file.size() <= torvik::nolt::max_packed_size(data.size()));

    const torvik::nolt::Header header = torvik::nolt::read_header(file);
    check(header.form == (lzbm ? torvik::nolt::Form::Lzbm : torvik::nolt::Form::Lzdt));
    check(header.file_id == ID && header.paragraphs == u16_at(file, 4) && header.data_size == u16_at(file, 10));

    const Result expanded = unpack(file);
    check(!expanded.refusal && expanded.payload_size == payload.size() && expanded.data_size == u16_at(file, 10));
    Bytes expected = lzbm ? rebuilt_frbm_header(data.subspan(8, FRBM_HEADER - 8), u16_at(file, 10)) : Bytes{};
    expected.insert(expected.end(), payload.begin(), payload.end());
    check(expanded.bytes == expected);
    return packed;
}

/// Expands `data` as a NOLT file, checks the result, and returns it.
Result check_expansion(std::span<const std::uint8_t> data)
{
    Result expanded = unpack(data);
    const bool nolt = tag_at(data, 0, 'F', 'R') && tag_at(data, 2, 'L', 'Z');
    const bool lzbm = nolt && tag_at(data, 8, 'B', 'M');
    if (!nolt) {
        check(expanded.refusal == ErrorKind::NotNoltFile);
        return expanded;
    }
    if (data.size() < (lzbm ? LZBM_HEADER : LZDT_HEADER)) {
        check(expanded.refusal == ErrorKind::HeaderCutShort);
        return expanded;
    }
    check(!expanded.refusal);
    const unsigned data_size = u16_at(data, 10);
    check(expanded.data_size == data_size);
    const std::size_t header_size = lzbm ? FRBM_HEADER : 0;
    check(expanded.bytes.size() == header_size + expanded.payload_size);
    if (lzbm) {
        const Bytes header = rebuilt_frbm_header(data.subspan(LZDT_HEADER, FRBM_HEADER - 8), data_size);
        check(std::equal(header.begin(), header.end(), expanded.bytes.begin()));
    }
    // A reference of two bytes gives at most 18: no stream expands further.
    const std::size_t stream_size = data.size() - (lzbm ? LZBM_HEADER : LZDT_HEADER);
    check(expanded.payload_size <= 9 * std::uint64_t{stream_size});
    // The bound that callers size an expansion's buffer by.
    check(expanded.bytes.size() <= torvik::nolt::max_unpacked_size(torvik::nolt::read_header(data), data.size()));
    return expanded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A little beyond the size limit, so that the refusal is reached too.
    if (size > torvik::nolt::MAX_PACK_INPUT_SIZE + 64) {
        return -1;
    }
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<Result> packed;
    for (const PackMode mode : torvik::nolt::PACK_MODES) {
        packed.push_back(check_compression(mode, bytes, std::nullopt));
    }
    const Result expanded = check_expansion(bytes);

    // Through a source and a sink, and the smallest file: one mode, and the
    // size of the reads, as the input's length picks them, since each costs
    // a coding run more and the fuzzer varies lengths enough.
    const std::size_t mode = size % std::size(torvik::nolt::PACK_MODES);
    const std::size_t chunk = 1 + size % 61;
    check(pack_file(torvik::nolt::PACK_MODES[mode], bytes, chunk, std::nullopt) == packed[mode]);
    check(unpack_file(bytes, chunk) == expanded);

    const Choices smallest = torvik::lzss::EncodeOptions{torvik::lzss::Parse::Smallest};
    const Result best = check_compression(torvik::nolt::PACK_MODES[mode], bytes, smallest);
    check(best.refusal == packed[mode].refusal && best.bytes.size() <= packed[mode].bytes.size());
    check(pack_file(torvik::nolt::PACK_MODES[mode], bytes, chunk, smallest) == best);
    return 0;
}
