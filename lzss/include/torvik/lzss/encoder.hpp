// Compressing data into a token stream (the layout is described beside
// decode_stream).
//
// The output is fixed byte for byte by the input: which position and length
// each reference names follows from the zeroed window, the seeding of the
// match finder and its tie-break, and existing files were made this way.
// The encoder makes one pass and holds no more of its input than the window.
//
// A source, sink or observer may throw to stop a run: the exception reaches
// the caller unchanged, and nothing more is written or reported after it.
// What the sink took before it stands.
#pragma once

#include "torvik/export.hpp"
#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

/// The sizes of a finished run.
struct EncodeStats {
    std::uint64_t bytes_in = 0;        // input bytes read
    std::uint64_t code_bytes_out = 0;  // token stream bytes written
};

/// Hears how a run is going; the encoder itself never prints.
class TORVIK_LZSS_API EncodeObserver {
public:
    virtual ~EncodeObserver() = default;

    /// Input bytes read so far: once for the first item, then each time the
    /// count first passes another multiple of 1024.
    virtual void progress(std::uint64_t bytes_in) { static_cast<void>(bytes_in); }

    /// The final sizes, once at the end of a run that had any input, after
    /// the last byte has gone to the sink.
    virtual void finished(const EncodeStats& stats) { static_cast<void>(stats); }
};

/// Compresses every byte of `source` into `sink`. Returns the run's sizes;
/// empty input writes nothing, reports nothing and returns zeros.
TORVIK_LZSS_API EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer);

/// The same, for callers that need no reports.
TORVIK_LZSS_API EncodeStats encode_stream(ByteSource& source, ByteSink& sink);

/// Compresses a buffer in memory and returns its token stream, at most
/// max_encoded_size(data.size()) bytes.
TORVIK_LZSS_API std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data);

/// The same, with the run's reports going to `observer`.
TORVIK_LZSS_API std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, EncodeObserver& observer);

}  // namespace torvik::lzss
