// NOLT files: compressing data into one and expanding one back.
//
// Compression modes differ only in how they treat a leading FRBM header:
//
//   Cut     FRBM input: header dropped, payload in LZDT form; other input refused
//   Auto    FRBM input: LZBM form, descriptor kept;  other input: LZDT form, whole
//   Forced  any input, header or not, whole, in LZDT form
//
// An input is an FRBM file when it holds a whole 48-byte header with "BM" at
// bytes 2-3; nothing else about it is examined. Every refusal comes before
// the first byte of output, so a refused input leaves the output empty.
//
// The operations work on a seekable source and sink: compression measures
// its input and rewrites the header's length field once the token stream is
// complete. The in-memory forms below run the very same operations.
#pragma once

#include "torvik/lzss/byte_stream.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/headers.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace torvik::nolt {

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

enum class ErrorKind {
    input_too_large,  // compression input over MAX_PACK_INPUT_SIZE bytes
    not_frbm_file,    // mode Cut, and the input is no FRBM file
    not_nolt_file,    // expansion input without "FR" "LZ", or too short for its header
};

/// An input that the container rules refuse.
class Error : public std::runtime_error {
public:
    explicit Error(ErrorKind kind);

    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

/// A byte source that can also be measured and repositioned.
class SeekableSource : public lzss::ByteSource {
public:
    /// The whole length in bytes; nothing if it cannot be measured.
    virtual std::optional<std::uint64_t> size() = 0;
    /// Reads continue from `offset` bytes after the start.
    virtual void seek(std::uint64_t offset) = 0;
};

/// A byte sink that can go back to rewrite what it has written.
class SeekableSink : public lzss::ByteSink {
public:
    /// Writes continue at `offset` bytes after the start.
    virtual void seek(std::uint64_t offset) = 0;
};

/// How a compression lays out its output.
struct PackPlan {
    NoltForm form = NoltForm::Lzdt;
    std::uint64_t payload_offset = 0;  // where coding starts in the input: 0 or 48
    std::uint64_t payload_size = 0;    // bytes from there to the end
    Descriptor descriptor{};           // the input's, for the LZBM form

    std::size_t header_size() const { return form == NoltForm::Lzbm ? LZBM_HEADER_SIZE : LZDT_HEADER_SIZE; }
};

/// Chooses the form for compressing a file of `file_size` bytes whose first
/// bytes are `head` (up to 48 of them). Throws input_too_large, or in mode
/// Cut not_frbm_file.
PackPlan plan_pack(Mode mode, std::uint64_t file_size, std::span<const std::uint8_t> head);

/// The header to write in front of the token stream, with `paragraphs` still
/// 0: it is known only once the stream is complete.
std::vector<std::uint8_t> pack_header(const PackPlan& plan, std::uint16_t output_id);

/// The header's `paragraphs` once the token stream has `stream_size` bytes.
std::uint16_t packed_paragraphs(const PackPlan& plan, std::uint64_t stream_size);

/// What a NOLT header says.
struct UnpackPlan {
    NoltForm form = NoltForm::Lzdt;
    std::uint16_t data_size = 0;    // as recorded; not checked against the stream
    std::size_t stream_offset = 0;  // where the token stream starts: 12 or 52
    Descriptor descriptor{};        // the stored FRBM descriptor, LZBM form
};

/// Reads the NOLT header at the start of `head` (the first bytes of the
/// input, up to 52). Any subtype other than "BM" is the LZDT form. Throws
/// not_nolt_file for a file without "FR" "LZ" or too short for its header.
UnpackPlan plan_unpack(std::span<const std::uint8_t> head);

/// The bytes that expansion writes before the data: the rebuilt FRBM header
/// for the LZBM form, nothing for the LZDT form.
std::vector<std::uint8_t> unpack_header(const UnpackPlan& plan, std::uint16_t output_id);

/// Compresses `input` into a NOLT file on `output` in mode Cut, Auto or
/// Forced; progress and statistics go to `observer`.
void pack_file(Mode mode, SeekableSource& input, SeekableSink& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer);

/// Expands the NOLT file `input` onto `output`, rebuilding an FRBM header
/// for the LZBM form. Returns the header's data_size: what the tool shows
/// afterwards, whatever length the stream expanded to.
std::uint16_t unpack_file(SeekableSource& input, SeekableSink& output, std::uint16_t output_id);

/// pack_file on a buffer in memory: the whole NOLT file.
std::vector<std::uint8_t> pack(Mode mode, std::span<const std::uint8_t> input, std::uint16_t output_id);

struct Unpacked {
    std::vector<std::uint8_t> bytes;  // the expanded file, FRBM header included
    std::uint16_t data_size = 0;      // as the NOLT header records it
};

/// unpack_file on a buffer in memory.
Unpacked unpack(std::span<const std::uint8_t> input, std::uint16_t output_id);

/// A SeekableSource over a caller's buffer, which must outlive it.
class MemorySource final : public SeekableSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t read(std::span<std::uint8_t> buffer) override;
    std::optional<std::uint64_t> size() override { return data_.size(); }
    void seek(std::uint64_t offset) override { next_ = offset; }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t next_ = 0;  // offset of the next byte to read
};

/// A SeekableSink onto a caller's vector, which must outlive it; writes
/// after a seek overwrite what stands there and extend the vector beyond.
class MemorySink final : public SeekableSink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& out) : out_(out) {}

    void write(std::span<const std::uint8_t> bytes) override;
    void seek(std::uint64_t offset) override { next_ = offset; }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t next_ = 0;  // offset of the next byte to write
};

}  // namespace torvik::nolt
