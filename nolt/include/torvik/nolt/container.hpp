// NOLT files: compressing data into one and expanding one back.
//
// A NOLT file is a small header followed by an LZSS token stream. It has two
// forms: LZDT, a 12-byte header in front of any data, and LZBM, a 52-byte
// header made from an FRBM file (a file with a 48-byte header whose bytes 2-3
// are "BM"), which keeps that header's descriptor so that expansion can
// rebuild it. The compression modes differ only in how they treat a leading
// FRBM header:
//
//   Cut     FRBM input: header dropped, payload in LZDT form; other input refused
//   Auto    FRBM input: LZBM form, descriptor kept;  other input: LZDT form, whole
//   Forced  any input, header or not, whole, in LZDT form
//
// An input is an FRBM file when it holds a whole 48-byte header with "BM" at
// bytes 2-3; nothing else about it is examined. Every refusal comes before
// the first byte of output, so a refused input leaves the output untouched.
//
// A source, sink or observer may throw to stop an operation: the exception
// reaches the caller unchanged, and nothing more is written after it.
#pragma once

#include "torvik/export.hpp"
#include "torvik/lzss/byte_stream.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace torvik::nolt {

/// How a compression treats a leading FRBM header. Each mode's number is
/// its value in the C interface (TORVIK_PACK_CUT, _AUTO, _FORCED) and in
/// every binding, and never changes: a new mode takes the next number.
enum class PackMode {
    Cut = 0,     // drop an FRBM header, compress the payload in LZDT form; refuse any other input
    Auto = 1,    // LZBM form for an FRBM file, its descriptor kept; LZDT form for anything else
    Forced = 2,  // compress the whole input in LZDT form, header or not
};

/// Every mode, in the order of their numbers: the one list of them, which
/// the C interface and the tool take theirs from.
inline constexpr PackMode PACK_MODES[] = {PackMode::Cut, PackMode::Auto, PackMode::Forced};

/// The two forms of a NOLT file.
enum class Form {
    Lzdt,  // any data, 12-byte header
    Lzbm,  // an FRBM file's payload, 52-byte header keeping its descriptor
};

/// The headers' sizes: a NOLT file's token stream starts after the first
/// two, and an FRBM file's payload after the third.
inline constexpr std::size_t LZDT_HEADER_SIZE = 12;
inline constexpr std::size_t LZBM_HEADER_SIZE = 52;
inline constexpr std::size_t FRBM_HEADER_SIZE = 48;

/// The largest input that compression accepts. The header's data size keeps
/// only 16 bits, so a 65,536-byte payload is recorded as 0.
inline constexpr std::uint64_t MAX_PACK_INPUT_SIZE = 65536;

/// The largest NOLT file that compressing `input_size` bytes can give, in
/// any mode: the LZDT header and every byte a literal. Above
/// MAX_PACK_INPUT_SIZE it is a size that no compression reaches, since
/// such an input is refused.
constexpr std::uint64_t max_packed_size(std::uint64_t input_size)
{
    // The LZBM form saves more on its payload, 48 bytes shorter, than its
    // header costs beyond the LZDT header's 12.
    return LZDT_HEADER_SIZE + lzss::max_encoded_size(input_size);
}

enum class ErrorKind {
    InputTooLarge,   // compression input over MAX_PACK_INPUT_SIZE bytes
    NotFrbmFile,     // mode Cut, and the input is no FRBM file
    NotNoltFile,     // expansion input that does not begin with "FR" "LZ"
    HeaderCutShort,  // expansion input that begins with "FR" "LZ" but ends inside its header
};

/// An input that the container rules refuse.
class TORVIK_NOLT_API Error : public std::runtime_error {
public:
    explicit Error(ErrorKind kind);
    ~Error() override;

    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

/// A file's length in 16-byte units, rounded up, as a header's paragraphs
/// field records it: in 16 bits, so that from 1 MiB on it wraps around.
TORVIK_NOLT_API std::uint16_t paragraphs_for(std::uint64_t file_length);

/// What a NOLT file's header says.
struct Header {
    Form form = Form::Lzdt;
    std::uint16_t file_id = 0;     // the ID given when it was made
    std::uint16_t paragraphs = 0;  // the whole file's length in 16-byte units, as recorded
    std::uint16_t data_size = 0;   // the payload's length, low 16 bits, as recorded
};

/// The most that expanding a NOLT file of `file_size` bytes with this
/// header can give: the rebuilt FRBM header of the LZBM form, and the
/// largest expansion of the token stream behind the header.
constexpr std::uint64_t max_unpacked_size(const Header& header, std::uint64_t file_size)
{
    const std::uint64_t header_size = header.form == Form::Lzbm ? LZBM_HEADER_SIZE : LZDT_HEADER_SIZE;
    const std::uint64_t rebuilt = header.form == Form::Lzbm ? FRBM_HEADER_SIZE : 0;
    const std::uint64_t stream = lzss::max_decoded_size(file_size > header_size ? file_size - header_size : 0);
    return stream > UINT64_MAX - rebuilt ? UINT64_MAX : rebuilt + stream;
}

/// Reads the header at the start of a NOLT file, without expanding
/// anything: `file_start` needs to hold the header alone, though more does
/// no harm. Throws NotNoltFile if it does not begin with "FR" "LZ", and
/// HeaderCutShort if it ends before its form's header does
/// (LZDT_HEADER_SIZE bytes, or LZBM_HEADER_SIZE once bytes 8-9 say "BM"):
/// given the first LZBM_HEADER_SIZE bytes of a file, or all of a shorter
/// one, that means the file itself is cut short.
TORVIK_NOLT_API Header read_header(std::span<const std::uint8_t> file_start);

/// Compresses `input` into a NOLT file on `output`; progress and statistics
/// go to `observer`. The input is read first, at most one byte beyond
/// MAX_PACK_INPUT_SIZE, and the whole NOLT file is written only once it is
/// complete. Throws InputTooLarge, or in mode Cut NotFrbmFile, before
/// writing anything.
TORVIK_NOLT_API void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output,
                               std::uint16_t output_id, lzss::EncodeObserver& observer);

/// The same, for callers that need no reports.
TORVIK_NOLT_API void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output,
                               std::uint16_t output_id);

/// The first of the above, with the encoder's choices of `options`: with
/// lzss::Parse::Smallest, the smallest NOLT file that the same decoder
/// expands (see lzss::Parse). The header is the same but for its
/// paragraphs, and the file is never larger than the default one.
TORVIK_NOLT_API void pack_file(PackMode mode, lzss::ByteSource& input, lzss::ByteSink& output,
                               std::uint16_t output_id, lzss::EncodeObserver& observer,
                               const lzss::EncodeOptions& options);

/// What an expansion found.
struct ExpandedSizes {
    std::uint16_t data_size = 0;     // the payload's length as the header records it, low 16 bits
    std::uint64_t payload_size = 0;  // bytes the token stream expanded to, any FRBM header not counted

    /// Whether the stream gave the length that the header records; if not,
    /// the file was cut short or damaged. A payload longer than any
    /// compression makes never agrees, whatever its low 16 bits.
    bool agree() const { return payload_size <= MAX_PACK_INPUT_SIZE && (payload_size & 0xFFFF) == data_size; }
};

/// Expands the NOLT file `input` onto `output`, rebuilding an FRBM header
/// with `output_id` for the LZBM form. The stream is expanded to the end of
/// the input, whatever the header records. Throws as read_header does,
/// before writing anything.
TORVIK_NOLT_API ExpandedSizes unpack_file(lzss::ByteSource& input, lzss::ByteSink& output,
                                          std::uint16_t output_id);

/// pack_file on a buffer in memory: the whole NOLT file.
TORVIK_NOLT_API std::vector<std::uint8_t> pack(PackMode mode, std::span<const std::uint8_t> input,
                                               std::uint16_t output_id);

/// The same, with the encoder's choices of `options`, as pack_file takes them.
TORVIK_NOLT_API std::vector<std::uint8_t> pack(PackMode mode, std::span<const std::uint8_t> input,
                                               std::uint16_t output_id, const lzss::EncodeOptions& options);

struct Unpacked {
    std::vector<std::uint8_t> bytes;  // the expanded file, FRBM header included
    ExpandedSizes sizes;
};

/// unpack_file on a buffer in memory.
TORVIK_NOLT_API Unpacked unpack(std::span<const std::uint8_t> input, std::uint16_t output_id);

}  // namespace torvik::nolt
