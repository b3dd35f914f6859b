// Compressing data into a token stream (the layout is described beside
// decode_stream).
//
// The output is fixed byte for byte by the input: which position and length
// each reference names follows from the zeroed window, the seeding of the
// trees and the match finder's tie-break, and existing files were made this
// way. The encoder makes one pass in fixed memory and holds no more of its
// input than the window.
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

/// The sizes of a finished run.
struct EncodeStats {
    std::uint32_t bytes_in = 0;        // input bytes read
    std::uint32_t code_bytes_out = 0;  // token stream bytes written

    /// Output size as a whole percentage of the input, remainder dropped,
    /// computed in 32 bits. Only meaningful when bytes_in is not 0.
    std::uint32_t ratio_percent() const { return code_bytes_out * 100U / bytes_in; }
};

/// Hears how a run is going; the encoder itself never prints.
class EncodeObserver {
public:
    virtual ~EncodeObserver() = default;

    /// Input bytes read so far: once for the first item, then each time the
    /// count first passes another multiple of 1024.
    virtual void progress(std::uint32_t bytes_in) { static_cast<void>(bytes_in); }

    /// The final sizes, once at the end of a run that had any input.
    virtual void finished(const EncodeStats& stats) { static_cast<void>(stats); }
};

/// Compresses every byte of `source` into `sink`. Returns the run's sizes;
/// empty input writes nothing, reports nothing and returns zeros.
EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer);

/// The same, for callers that need no reports.
EncodeStats encode_stream(ByteSource& source, ByteSink& sink);

/// Compresses a buffer in memory and returns its token stream.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data);

}  // namespace torvik::lzss
