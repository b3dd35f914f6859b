// Compressing data into a token stream (the layout is described beside
// decode_stream).
//
// The output is fixed byte for byte by the input: which position and length
// each reference names follows from the zeroed window, the seeding of the
// match finder and its tie-break, and existing files were made this way.
// By default the encoder makes one pass and holds no more of its input than
// the window.
//
// On request (Parse::Smallest) it makes the smallest stream that can be
// built from the same matches instead: every reference in it names a
// position that the default encoder's match finder held and reported at
// that point, so it is a stream of the kind the tool has always written,
// only with other items chosen. That takes the whole input into memory
// first (see Parse::Smallest).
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

/// How the encoder chooses its items.
enum class Parse : std::uint8_t {
    /// Each item is the longest match found where it begins, or a literal
    /// where none of 3 bytes is found: the stream the tool has always
    /// written, byte for byte, in one pass through a window's worth of
    /// memory.
    Greedy,
    /// The fewest stream bytes that the items Greedy could choose from can
    /// give: a literal, or at any position a reference to the match found
    /// there, cut to any length from 3 on, chosen over the whole input by a
    /// shortest path; ties go to the longer item. Never larger than
    /// Greedy's stream. Its references are of the kinds that Greedy writes,
    /// reaching at most 4,078 positions back and never the position being
    /// written, although a decoder reads those too: the stream is the
    /// smallest made of the references that the tool has always written,
    /// not the smallest that decodes. How much smaller and how much slower it is, on which
    /// data, is measured in bench/README.md. The whole input is read before
    /// the first byte is written, and the run holds 13 to 17 bytes of
    /// memory per input byte more than a Greedy one (under 900 KB for the
    /// 65,536 bytes that a NOLT file holds at most). Progress is reported
    /// as for Greedy: a count for the first item, then each time the count
    /// first passes another multiple of 1024, where the count is what a
    /// one-pass run would have read by the end of that item.
    Smallest,
};

/// The choices of an encoding run; the defaults give the default stream.
/// The libraries read it where their caller made it, at the size that the
/// caller's headers gave it, so its size is part of the shared libraries'
/// ABI: a field is added only with a new major version.
struct EncodeOptions {
    Parse parse = Parse::Greedy;  // how the items are chosen
};

/// Compresses every byte of `source` into `sink`. Returns the run's sizes;
/// empty input writes nothing, reports nothing and returns zeros.
TORVIK_LZSS_API EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer);

/// The same, for callers that need no reports.
TORVIK_LZSS_API EncodeStats encode_stream(ByteSource& source, ByteSink& sink);

/// Either of the above, with the choices of `options`.
TORVIK_LZSS_API EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer,
                                          const EncodeOptions& options);

/// Compresses a buffer in memory and returns its token stream, at most
/// max_encoded_size(data.size()) bytes.
TORVIK_LZSS_API std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data);

/// The same, with the run's reports going to `observer`.
TORVIK_LZSS_API std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, EncodeObserver& observer);

/// The same, with the choices of `options`.
TORVIK_LZSS_API std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, const EncodeOptions& options);
TORVIK_LZSS_API std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, EncodeObserver& observer,
                                                 const EncodeOptions& options);

}  // namespace torvik::lzss
